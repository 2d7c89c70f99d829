#pragma once
// A PostgreSQL server of the test's own: initdb in a temporary folder, listening only on a
// Unix socket in that folder (no TCP at all). PostgreSQL refuses to run as root, so as root
// the server runs as "nobody" through runuser, with the folder handed to that user.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

class TPgServer
{
public:
    TPgServer() : FDir(QDir::tempPath() + QStringLiteral("/pf-pg-XXXXXX")) {}
    ~TPgServer() { stop(); }

    // Why it could not be set up; empty when it runs.
    QString start()
    {
        const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin");
        FBin = QFileInfo::exists(bin + QStringLiteral("/initdb")) ? bin : QString();
        if (FBin.isEmpty()) return QStringLiteral("PostgreSQL 15 server binaries not installed");
        if (!FDir.isValid()) return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
                return QStringLiteral("running as root and runuser is missing");
            if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody"), FDir.path()}) != 0)
                return QStringLiteral("cannot hand the folder to nobody");
            QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther);
        }
        QString out;
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-A"), QStringLiteral("trust"),
                                           QStringLiteral("-U"), user(), QStringLiteral("-E"), QStringLiteral("UTF8")},
                 &out))
            return QStringLiteral("initdb failed: ") + out;
        return resume();
    }
    // Starts the (stopped) server again on the same data.
    QString resume()
    {
        QString out;
        const QString options = QStringLiteral("-k %1 -c listen_addresses= -p %2 -c fsync=off").arg(FDir.path()).arg(port());
        if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), options,
                                           QStringLiteral("-l"), FDir.filePath(QStringLiteral("log")),
                                           QStringLiteral("-w"), QStringLiteral("start")},
                 &out))
            return QStringLiteral("pg_ctl start failed: ") + out;
        FRunning = true;
        return QString();
    }
    void stop()
    {
        if (!FRunning) return;
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                                      QStringLiteral("-w"), QStringLiteral("stop")});
        FRunning = false;
    }
    QString socketDir() const { return FDir.path(); }
    int port() const { return 5432; }
    QString user() const { return QStringLiteral("pf"); }
    // The History/Database text for this server's "postgres" database.
    QString address() const
    {
        return QStringLiteral("postgresql://%1@/postgres?host=%2&port=%3").arg(user(), socketDir()).arg(port());
    }

private:
    QString dataDir() const { return FDir.filePath(QStringLiteral("data")); }
    bool run(const QString& tool, const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0) {
            p.setProgram(QStringLiteral("runuser"));
            p.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                       FBin + QLatin1Char('/') + tool}
                           + args);
        } else {
            p.setProgram(FBin + QLatin1Char('/') + tool);
            p.setArguments(args);
        }
        p.setWorkingDirectory(FDir.path());
        p.start();
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output) *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    QTemporaryDir FDir;
    QString FBin;
    bool FRunning = false;
};
