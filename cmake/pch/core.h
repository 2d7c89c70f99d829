// Precompiled for the libraries without widgets: the Qt Core headers most of their files
// include, parsed once per library instead of once per file. Nothing here may be relied on:
// every file still includes what it uses (builds without precompiled headers check that).
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>
