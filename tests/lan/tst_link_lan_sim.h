#pragma once
// vexlo-sim for the link and play tests on the virtual LAN: started on the LAN side with its
// JSON log on standard output, read line by line as the event loop runs (so the program's
// sockets keep working meanwhile), with its control commands and the records it received.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>

class LanSim : public QObject
{
public:
    // Guard against a hang only: a turn is one link tick and a short event-loop wait.
    static constexpr int MaxTurns = 3000;

    ~LanSim() override { stop(); }

    // Starts the simulator with one unit (ADDR[,key=value...]); true once it is ready.
    bool start(const QString& unitSpec)
    {
        const QString sim = qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/tools/vexlo-sim/vexlo-sim");
        const QStringList exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (exec.isEmpty())
            return false;
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&FProcess, &QProcess::readyReadStandardOutput, this, [this] {
            FOut += FProcess.readAllStandardOutput();
            qsizetype nl;
            while ((nl = FOut.indexOf('\n')) >= 0) {
                Log.append(QJsonDocument::fromJson(FOut.left(nl)).object());
                FOut.remove(0, nl + 1);
            }
        });
        FProcess.start(exec.first(), exec.mid(1) << sim << QStringLiteral("--log") << QStringLiteral("-")
                                                 << QStringLiteral("--unit") << unitSpec);
        if (!FProcess.waitForStarted())
            return false;
        for (int turn = 0; turn < MaxTurns && FProcess.state() == QProcess::Running; ++turn) {
            for (const QJsonObject& o : std::as_const(Log))
                if (o.value("event") == "ready")
                    return true;
            FProcess.waitForReadyRead(10);
        }
        return false;
    }

    void stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.write("quit\n");
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    // Sends a control command and runs `turn` until the simulator acknowledges it.
    bool control(const QString& command, const std::function<void()>& turn)
    {
        const qsizetype from = Log.size();
        FProcess.write(command.toLatin1() + '\n');
        for (int i = 0; i < MaxTurns; ++i) {
            for (qsizetype k = from; k < Log.size(); ++k)
                if (Log[k].value("event") == "control" && Log[k].value("command") == command)
                    return Log[k].value("ok").toBool();
            turn();
        }
        return false;
    }

    // The texts of the records for one control index in the messages the unit received.
    QStringList receivedRecords(int index) const
    {
        QStringList out;
        for (const QJsonObject& o : Log) {
            if (o.value("dir") != "in" || o.value("kind") != "message")
                continue;
            for (const QJsonValue& r : o.value("records").toArray())
                if (r.toObject().value("index").toInt() == index)
                    out.append(r.toObject().value("text").toString());
        }
        return out;
    }

    QList<QJsonObject> Log;

private:
    QProcess FProcess;
    QByteArray FOut;
};
