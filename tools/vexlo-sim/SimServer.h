#pragma once
// Puts simulated units on the network: one listener on 0.0.0.0:30303 hears broadcast
// requests (a socket bound to a unit address does not), each unit answers from its own
// sockets on ADDR:30303 and ADDR:30302, and every datagram in and out is written to the log
// as one JSON line. Control lines come from standard input.

#include "SimUnit.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>

#include <functional>

class QFile;
class QSocketNotifier;
class QTimer;
class QUdpSocket;
struct sockaddr_in;

class SimServer : public QObject
{
    Q_OBJECT
public:
    // log may be null (no datagram log); events (ready, control replies) go to stdout and,
    // when there is one, to the log as well.
    SimServer(SimCluster& cluster, QFile* log, QObject* parent = nullptr);
    ~SimServer() override;

    bool Start(QString* error);
    void ListenForControl();
    void StartDemoClock();

private:
    struct UnitSockets
    {
        QUdpSocket* Discovery = nullptr;
        // Messages are the hot path (one answer per link round trip): a plain non-blocking
        // socket read and answered with recvfrom/sendto, without QUdpSocket's per-datagram
        // address objects and ancillary data.
        int MessagesFd = -1;
        QSocketNotifier* MessagesNotifier = nullptr;
    };

    void ReadListener();
    void ReadUnitDiscovery(int unit);
    void ReadUnitMessages(int unit);
    void Answer(int unit, QUdpSocket* from, const TSimAnswer& answer, const QHostAddress& to, quint16 toPort);
    void AnswerMessage(int unit, const TSimAnswer& answer, const sockaddr_in& to);
    // Logs a fault; false when there is nothing to send.
    bool Deliverable(const SimUnit& unit, const TSimAnswer& answer);
    // Sends now, or after the unit's delay.
    void Dispatch(const SimUnit& unit, std::function<void()> send);
    void LogDatagram(const QString& dir, const QString& unit, const QHostAddress& from, quint16 fromPort,
                     const QHostAddress& to, quint16 toPort, const QByteArray& data, QJsonObject extra = {});
    void Event(QJsonObject event);
    void ReadControl();

    SimCluster& FCluster;
    QFile* FLog;
    QUdpSocket* FListener = nullptr;
    QList<UnitSockets> FSockets;
    QSocketNotifier* FControl = nullptr;
    QByteArray FControlBuffer;
    QByteArray FReceiveBuffer;
    QTimer* FDemoTimer = nullptr;
    QElapsedTimer FClock;
};

// Describes a datagram's content for the log: its kind and decoded fields.
QJsonObject DescribeDatagram(quint16 port, const QByteArray& data);
