#pragma once
// Runs a program the way a terminal or a script on a machine without a display would: no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, and the user's folders under a scratch home when
// one is given.

#include <QProcess>
#include <QString>
#include <QStringList>

struct THeadlessRun
{
    int exitCode = -1; // -1: did not start or finish, -2: crashed
    QByteArray out;
    QByteArray err;
};

inline THeadlessRun RunHeadless(const QString& program, const QStringList& args,
                                const QString& home = QString(), int timeoutMs = 600000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    if (!home.isEmpty()) env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    THeadlessRun r;
    if (!p.waitForStarted(30000)) return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
