#pragma once
// The behaviour of simulated Vexlo units, apart from sockets so it can be tested directly:
// what a unit answers to a discovery request and to a message, its variables, its demo
// animation and the faults it can be told to show. SimServer puts it on the network.

#include "comms/DiscoveryDatagram.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>

struct TSimFaults
{
    bool Silent = false;          // answers nothing at all
    double DropRate = 0;          // share of received datagrams ignored, 0..1
    int DelayMs = 0;              // answers go out this late
    bool CorruptChecksums = false; // message answers carry a wrong checksum
};

struct TSimUnitConfig
{
    QString Address;              // dotted IPv4, the unit's own address
    TVexloUnitIdentity Identity;  // what discovery reports (IPv4 filled from Address)
};

// What answering one datagram produced.
struct TSimAnswer
{
    QByteArray Datagram;           // empty: nothing to send
    QString Fault;                 // "silent", "dropped" or empty
    QString Kind;                  // "discovery-request", "message" or "invalid"
};

class SimUnit
{
public:
    explicit SimUnit(TSimUnitConfig config, quint32 seed = 1);

    const TSimUnitConfig& Config() const { return FConfig; }
    QString Address() const { return FConfig.Address; }
    QString MACText() const { return FMACText; }
    QString FullSerial() const;

    TSimFaults Faults;
    bool Demo = false;

    // A datagram that reached port 30303: a valid request gets the 102-byte reply.
    TSimAnswer AnswerDiscovery(const QByteArray& datagram);
    // A datagram that reached port 30302: a valid message gets an answer with the same
    // message number and one record per request record (writes set the variable first).
    TSimAnswer AnswerMessage(const QByteArray& datagram);

    // Current value of a variable ("U3", "I1.0"): an indexed name falls back to its base
    // name; a variable never set reads "0".
    QByteArray Variable(const QString& name) const;
    void SetVariable(const QString& name, const QByteArray& value);
    QStringList VariableNames() const { return FVariables.keys(); }

    // Moves the demo variables to their state at the given time since start.
    void AdvanceDemo(qint64 elapsedMs);

private:
    bool Dropped();

    TSimUnitConfig FConfig;
    QString FMACText; // formatted once: every message answer carries it
    QMap<QString, QByteArray> FVariables;
    QRandomGenerator FRandom;
    qint64 FLastCounterSecond = -1;
};

// The demo variables and what they do, for --help and the log.
struct TDemoVariable
{
    const char* Name;
    const char* Meaning;
};
extern const QList<TDemoVariable> DemoVariables;

// "ADDR[,key=value...]" of --unit. Keys: dev, serial, name, mac, boot, copro, main, wifi,
// conn, http, exp=TYPE:SERIAL (repeatable, up to 15). Unset fields get defaults derived from
// the position so several units differ. Returns nullopt and sets error on bad input.
std::optional<TSimUnitConfig> ParseUnitSpec(const QString& spec, int position, QString* error);

// The units of one simulator and the runtime commands that steer them.
class SimCluster
{
public:
    QList<SimUnit> Units;

    SimUnit* Find(const QString& address);
    // One control line, e.g. "silence 10.231.0.3", "drop 0.5 all", "set 10.231.0.2 U3 7".
    // Returns the reply text; ok tells whether the command was understood.
    QString Execute(const QString& line, bool* ok);
    static QString Help();

private:
    QList<SimUnit*> Targets(const QString& which, QString* error);
};
