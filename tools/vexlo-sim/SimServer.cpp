/*
 * Runs the network side of the simulated units. Start binds one shared listener on every address
 * at the discovery port, and for each unit a Qt discovery socket on the unit's address plus a raw
 * non-blocking message socket on the link port; then it emits the ready event. Each received
 * datagram is passed to the unit's AnswerDiscovery or AnswerMessage. The TSimAnswer that comes
 * back goes through Deliverable, which handles faults and empty answers, and Dispatch, which
 * applies any delay, before it is sent from that unit's socket. With a log, every datagram in and
 * out becomes one JSON line described by DescribeDatagram. Control lines from standard input go to
 * SimCluster::Execute, and StartDemoClock advances every unit's demo values from one shared clock.
 */
#include "SimServer.h"

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The listener and every unit's discovery socket bind the same port, so each bind must allow the
// address to be shared.
constexpr auto Shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// Maps each byte to one character, so bytes above 127 keep their value in the JSON text.
QString Latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace

// The port decides how the datagram is read. On the discovery port it is tried as a request, with
// the requesting host as dotted text, and then as a reply with the unit's fields. On any other
// port it is read as a link message: its number, the first LinkMacLength bytes as the MAC, and
// each payload record. A datagram that fits none of these is logged as "invalid" with its raw
// text.
QJsonObject DescribeDatagram(quint16 port, const QByteArray& data)
{
    QJsonObject o;
    if (port == DiscoveryPort) {
        if (const auto host = ParseDiscoveryRequest(data)) {
            o[QStringLiteral("kind")] = QStringLiteral("discovery-request");
            o[QStringLiteral("host")] =
                QStringLiteral("%1.%2.%3.%4").arg((*host)[0]).arg((*host)[1]).arg((*host)[2]).arg((*host)[3]);
            return o;
        }
        if (IsDiscoveryReply(data, DiscoveryPort)) {
            if (const auto u = DecodeDiscoveryReply(data)) {
                o[QStringLiteral("kind")] = QStringLiteral("discovery-reply");
                o[QStringLiteral("fullSerial")] = u->FullSerial;
                o[QStringLiteral("name")] = u->NetBiosName;
                o[QStringLiteral("ip")] = u->IPAddr;
                o[QStringLiteral("mac")] = u->MACAddr;
                return o;
            }
        }
    } else if (const auto m = ParseLinkReply(data)) {
        o[QStringLiteral("kind")] = QStringLiteral("message");
        o[QStringLiteral("msgNum")] = m->MsgNum;
        o[QStringLiteral("mac")] = Latin1(QByteArrayView(data).first(LinkMacLength));
        QJsonArray records;
        PayloadWalker walker(m->Payload);
        TPayloadRecord rec;
        while (walker.next(rec))
            records.append(QJsonObject{{QStringLiteral("index"), rec.Index}, {QStringLiteral("text"), Latin1(rec.Text)}});
        o[QStringLiteral("records")] = records;
        return o;
    }
    o[QStringLiteral("kind")] = QStringLiteral("invalid");
    o[QStringLiteral("text")] = Latin1(data);
    return o;
}

SimServer::SimServer(SimCluster& cluster, QFile* log, QObject* parent)
    : QObject(parent)
    , FCluster(cluster)
    , FLog(log)
{
    // The clock starts with the server; StartDemoClock passes its elapsed milliseconds to the
    // units as demo time.
    FClock.start();
}

SimServer::~SimServer()
{
    // Sockets and notifiers are children of this object and go with it; only the raw message
    // descriptors need closing here.
    for (UnitSockets& s : FSockets) {
        delete s.MessagesNotifier; // before its descriptor goes
        if (s.MessagesFd >= 0) ::close(s.MessagesFd);
    }
}

bool SimServer::Start(QString* error)
{
    // On any bind failure, error is set and false is returned; sockets made up to that point stay
    // owned by this object.
    FListener = new QUdpSocket(this);
    if (!FListener->bind(QHostAddress::AnyIPv4, DiscoveryPort, Shared)) {
        *error = QStringLiteral("cannot listen on 0.0.0.0:%1: %2").arg(DiscoveryPort).arg(FListener->errorString());
        return false;
    }
    connect(FListener, &QUdpSocket::readyRead, this, &SimServer::ReadListener);
    // Index i links FSockets to FCluster.Units. Every read slot and answer looks both up by the
    // same number, so the two lists must keep the same order and length.
    for (int i = 0; i < FCluster.Units.size(); ++i) {
        const QHostAddress addr(FCluster.Units[i].Address());
        UnitSockets s;
        s.Discovery = new QUdpSocket(this);
        if (!s.Discovery->bind(addr, DiscoveryPort, Shared)) {
            *error = QStringLiteral("cannot bind %1:%2: %3").arg(addr.toString()).arg(DiscoveryPort).arg(s.Discovery->errorString());
            return false;
        }
        connect(s.Discovery, &QUdpSocket::readyRead, this, [this, i] { ReadUnitDiscovery(i); });
        // A -1 from socket() is caught by the combined check below. The descriptor is stored
        // before that check, so a failed start still leaves it for the destructor.
        s.MessagesFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        FSockets << s; // from here the destructor closes the descriptor
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(LinkPort);
        local.sin_addr.s_addr = htonl(addr.toIPv4Address());
        const int reuse = 1; // as QUdpSocket's default bind mode on this platform
        if (s.MessagesFd < 0 || ::setsockopt(s.MessagesFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
            || ::bind(s.MessagesFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            *error = QStringLiteral("cannot bind %1:%2: %3").arg(addr.toString()).arg(LinkPort).arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Stored through FSockets.last(), because s is a copy made before it was appended.
        FSockets.last().MessagesNotifier = new QSocketNotifier(s.MessagesFd, QSocketNotifier::Read, this);
        connect(FSockets.last().MessagesNotifier, &QSocketNotifier::activated, this, [this, i] { ReadUnitMessages(i); });
    }
    // The ready event lists each unit's address, full serial, name and MAC; trafficshots waits for
    // the word "ready" in this output.
    QJsonArray units;
    for (const SimUnit& u : FCluster.Units)
        units.append(QJsonObject{{QStringLiteral("address"), u.Address()},
                                 {QStringLiteral("fullSerial"), u.FullSerial()},
                                 {QStringLiteral("name"), Latin1(u.Config().Identity.NetBiosName)},
                                 {QStringLiteral("mac"), u.MACText()}});
    Event({{QStringLiteral("event"), QStringLiteral("ready")}, {QStringLiteral("units"), units}});
    return true;
}

// Turns on demo mode in every unit and computes the values once at time 0, so they exist before
// the first tick. After that, every unit is advanced every 100 ms with the milliseconds since the
// server was made.
void SimServer::StartDemoClock()
{
    for (SimUnit& u : FCluster.Units) {
        u.Demo = true;
        u.AdvanceDemo(0);
    }
    FDemoTimer = new QTimer(this);
    FDemoTimer->setInterval(100);
    connect(FDemoTimer, &QTimer::timeout, this, [this] {
        for (SimUnit& u : FCluster.Units) u.AdvanceDemo(FClock.elapsed());
    });
    FDemoTimer->start();
}

// Only this listener hears broadcasts, so each datagram is offered to every unit. Each unit
// answers from its own discovery socket to the sender's address and port.
void SimServer::ReadListener()
{
    while (FListener->hasPendingDatagrams()) {
        const QNetworkDatagram d = FListener->receiveDatagram();
        if (!d.isValid()) continue;
        LogDatagram(QStringLiteral("in"), QStringLiteral("all"), d.senderAddress(), quint16(d.senderPort()),
                    d.destinationAddress(), DiscoveryPort, d.data());
        for (int i = 0; i < FCluster.Units.size(); ++i)
            Answer(i, FSockets[i].Discovery, FCluster.Units[i].AnswerDiscovery(d.data()), d.senderAddress(),
                   quint16(d.senderPort()));
    }
}

// Datagrams sent straight to one unit's address reach only that unit's socket; they are logged and
// answered like broadcasts.
void SimServer::ReadUnitDiscovery(int unit)
{
    QUdpSocket* s = FSockets[unit].Discovery;
    while (s->hasPendingDatagrams()) {
        const QNetworkDatagram d = s->receiveDatagram();
        if (!d.isValid()) continue;
        LogDatagram(QStringLiteral("in"), FCluster.Units[unit].Address(), d.senderAddress(), quint16(d.senderPort()),
                    s->localAddress(), DiscoveryPort, d.data());
        Answer(unit, s, FCluster.Units[unit].AnswerDiscovery(d.data()), d.senderAddress(), quint16(d.senderPort()));
    }
}

// Every unit reads into one shared 64 KiB buffer; each datagram is copied out before the next read
// reuses it.
void SimServer::ReadUnitMessages(int unit)
{
    const int fd = FSockets[unit].MessagesFd;
    if (FReceiveBuffer.isEmpty()) FReceiveBuffer.resize(65536); // the largest UDP datagram fits
    // A bounded batch per wake-up, so a flood on one unit cannot starve the others.
    for (int batch = 0; batch < 64; ++batch) {
        sockaddr_in sender{};
        socklen_t senderLen = sizeof sender;
        const ssize_t n = ::recvfrom(fd, FReceiveBuffer.data(), size_t(FReceiveBuffer.size()), 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLen);
        // A call interrupted by a signal is retried but still uses up one of the 64 rounds. Any
        // other error ends the batch; unread datagrams stay queued in the socket for a later
        // wake-up.
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: all read
        }
        const QByteArray data(FReceiveBuffer.constData(), qsizetype(n));
        // Addresses become text only for the log.
        if (FLog)
            LogDatagram(QStringLiteral("in"), FCluster.Units[unit].Address(), QHostAddress(ntohl(sender.sin_addr.s_addr)),
                        ntohs(sender.sin_port), QHostAddress(FCluster.Units[unit].Address()), LinkPort, data);
        // The sender's address is passed on as it is, so the answer goes back to the exact address
        // and port the request came from.
        AnswerMessage(unit, FCluster.Units[unit].AnswerMessage(data), sender);
    }
}

bool SimServer::Deliverable(const SimUnit& u, const TSimAnswer& answer)
{
    // A fault is reported as an event on standard output and in the log, and nothing is sent. An
    // empty datagram, as for an invalid request, is skipped without an event.
    if (!answer.Fault.isEmpty()) {
        Event({{QStringLiteral("event"), QStringLiteral("fault")},
               {QStringLiteral("unit"), u.Address()},
               {QStringLiteral("fault"), answer.Fault}});
        return false;
    }
    return !answer.Datagram.isEmpty();
}

void SimServer::Dispatch(const SimUnit& u, std::function<void()> send)
{
    // A delay above 0 runs the send from a single-shot timer owned by this server; for example,
    // delay 250 sends the answer 250 ms after it was made.
    if (u.Faults.DelayMs > 0) QTimer::singleShot(u.Faults.DelayMs, this, std::move(send));
    else send();
}

void SimServer::AnswerMessage(int unit, const TSimAnswer& answer, const sockaddr_in& to)
{
    const SimUnit& u = FCluster.Units[unit];
    if (!Deliverable(u, answer)) return;
    // The datagram and the corrupt flag are copied when the answer is made, so a later delay or
    // corrupt command does not change an answer that is already waiting. The send is retried only
    // when a signal interrupts it. With a log, a short or failed send adds sendError.
    Dispatch(u, [this, unit, to, data = answer.Datagram, corrupt = u.Faults.CorruptChecksums] {
        ssize_t n;
        do {
            n = ::sendto(FSockets[unit].MessagesFd, data.constData(), size_t(data.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (n < 0 && errno == EINTR);
        if (!FLog) return;
        QJsonObject extra;
        if (n != data.size()) extra[QStringLiteral("sendError")] = QString::fromLocal8Bit(std::strerror(errno));
        if (corrupt) extra[QStringLiteral("corrupt")] = true;
        const QString address = FCluster.Units[unit].Address();
        LogDatagram(QStringLiteral("out"), address, QHostAddress(address), LinkPort, QHostAddress(ntohl(to.sin_addr.s_addr)),
                    ntohs(to.sin_port), data, extra);
    });
}

void SimServer::Answer(int unit, QUdpSocket* from, const TSimAnswer& answer, const QHostAddress& to, quint16 toPort)
{
    // The reply leaves from the socket the request came in on, with that socket's port as the
    // source; a failed or short write is logged as sendError.
    const SimUnit& u = FCluster.Units[unit];
    if (!Deliverable(u, answer)) return;
    const QString address = u.Address();
    const quint16 fromPort = from->localPort();
    auto send = [this, from, address, fromPort, to, toPort, data = answer.Datagram,
                 corrupt = u.Faults.CorruptChecksums] {
        const bool ok = from->writeDatagram(data, to, toPort) == data.size();
        QJsonObject extra;
        if (!ok) extra[QStringLiteral("sendError")] = from->errorString();
        if (corrupt && fromPort == LinkPort) extra[QStringLiteral("corrupt")] = true;
        LogDatagram(QStringLiteral("out"), address, QHostAddress(address), fromPort, to, toPort, data, extra);
    };
    Dispatch(u, send);
}

void SimServer::LogDatagram(const QString& dir, const QString& unit, const QHostAddress& from, quint16 fromPort,
                            const QHostAddress& to, quint16 toPort, const QByteArray& data, QJsonObject extra)
{
    // DescribeDatagram gets the receiving port for "in" and the sending port for "out", which is
    // the unit-side port both ways. A null destination prints as "?". Keys in extra are copied
    // last and replace any field with the same name.
    if (!FLog) return;
    QJsonObject o = DescribeDatagram(dir == QLatin1String("in") ? toPort : fromPort, data);
    o[QStringLiteral("time")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    o[QStringLiteral("dir")] = dir;
    o[QStringLiteral("unit")] = unit;
    o[QStringLiteral("from")] = QStringLiteral("%1:%2").arg(from.toString()).arg(fromPort);
    o[QStringLiteral("to")] = QStringLiteral("%1:%2").arg(to.isNull() ? QStringLiteral("?") : to.toString()).arg(toPort);
    o[QStringLiteral("size")] = int(data.size());
    o[QStringLiteral("hex")] = QString::fromLatin1(data.toHex());
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    FLog->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    FLog->flush();
}

void SimServer::Event(QJsonObject event)
{
    // Every event gets a UTC time with milliseconds and becomes one compact JSON line. Both
    // outputs are flushed at once, so a reader waiting for "ready" sees it without buffering
    // delay.
    event[QStringLiteral("time")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    // With "--log -" the log is standard output already: write the line once.
    const bool logIsStdout = FLog && FLog->handle() == fileno(stdout);
    if (FLog) {
        FLog->write(line);
        FLog->flush();
    }
    if (!logIsStdout) {
        fwrite(line.constData(), 1, size_t(line.size()), stdout);
        fflush(stdout);
    }
}

void SimServer::ListenForControl()
{
    // The notifier wakes ReadControl only when standard input has data, so reading never holds up
    // the event loop.
    FControl = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(FControl, &QSocketNotifier::activated, this, &SimServer::ReadControl);
}

void SimServer::ReadControl()
{
    char buf[4096];
    // Bytes are gathered until a newline. Each complete line is run as one command, and any
    // unfinished text waits in FControlBuffer for the next read.
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // End of input (or /dev/null when started in the background): keep running.
        FControl->setEnabled(false);
        return;
    }
    FControlBuffer.append(buf, n);
    qsizetype nl;
    while ((nl = FControlBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromLatin1(FControlBuffer.left(nl)).trimmed();
        FControlBuffer.remove(0, nl + 1);
        if (line.isEmpty()) continue;
        // quit sends its reply event and stops the loop; any lines after it in the same buffer are
        // not run.
        if (line == QLatin1String("quit")) {
            Event({{QStringLiteral("event"), QStringLiteral("control")}, {QStringLiteral("command"), line},
                   {QStringLiteral("ok"), true}, {QStringLiteral("reply"), QStringLiteral("bye")}});
            QCoreApplication::quit();
            return;
        }
        bool ok = false;
        // Every other line gets a control event with Execute's ok flag and reply, including
        // unknown or malformed commands.
        const QString reply = FCluster.Execute(line, &ok);
        Event({{QStringLiteral("event"), QStringLiteral("control")}, {QStringLiteral("command"), line},
               {QStringLiteral("ok"), ok}, {QStringLiteral("reply"), reply}});
    }
}
