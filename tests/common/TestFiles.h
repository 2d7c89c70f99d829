#pragma once
// Whole-file reads and writes for tests that set up and inspect files on disk.

#include <QByteArray>
#include <QFile>
#include <QTest>

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fails the calling test when the file cannot be written whole.
inline void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(b), qint64(b.size()));
}
