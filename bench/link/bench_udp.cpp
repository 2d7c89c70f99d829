// bench_udp [ROUNDS]: the comms sockets and host query of our own against the Qt Network
// classes they replaced, in one run, alternating:
//   - first use in a fresh process: the host query, the discovery module's two binds and the
//     link's bind, as the program does them at start and at play (a child process per sample);
//   - the host query alone, as discovery asks it twice a second while it runs;
//   - round trips between two sockets on the host address, each reading in its readyRead.
// The first use is also timed whole, from the parent (start, run, end of the child): the
// same child built without Qt Network (bench_udp_own) shows what loading that library costs.
// Runs inside scripts/isolated-lan (host address 10.231.0.1); nothing leaves the machine.

#include "comms/HostNetwork.h"
#include "comms/UdpSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#ifndef PF_BENCH_OWN_ONLY
#include "comms/QtHostQuery.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>
#endif

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

#ifndef PF_BENCH_OWN_ONLY
QString HostAddr()
{
    return qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR", QStringLiteral("10.231.0.1"));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
#endif

// The start of comms in this fresh process: query, two discovery sockets, the link socket.
int FirstUse(bool own)
{
    QElapsedTimer t;
    t.start();
    bool ok = true;
    if (own) {
        SystemHostNetwork host;
        const TIpv4Address a = TIpv4Address::fromString(LocalIPFromQuery(host.QueryAdapters()));
        TUdpSocket d, s, l;
        ok = d.bind(a, 0) && s.bind(a, 0) && l.bind(a, 0);
    } else {
#ifndef PF_BENCH_OWN_ONLY
        const QHostAddress a(LocalIPFromQuery(QueryAdaptersThroughQt()));
        QUdpSocket d, s, l;
        for (QUdpSocket* u : {&d, &s, &l}) {
            u->setProxy(QNetworkProxy::NoProxy);
            ok = ok && u->bind(a, 0);
        }
#endif
    }
    std::printf("%lld\n", qint64(t.nsecsElapsed()));
    return ok ? 0 : 1;
}

#ifndef PF_BENCH_OWN_ONLY
double QueryMicros(bool own, int n)
{
    SystemHostNetwork host;
    QElapsedTimer t;
    t.start();
    int found = 0;
    for (int i = 0; i < n; ++i)
        found += (own ? host.QueryAdapters() : QueryAdaptersThroughQt()).Adapters.size();
    const double us = double(t.nsecsElapsed()) / 1000.0 / n;
    return found ? us : -1;
}

// Round trips per second between two sockets that answer in their readyRead.
template <class Socket, class Bind, class Send, class Drain>
double RoundTrips(int n, Bind bind, Send send, Drain drain)
{
    Socket a, b;
    if (!bind(a) || !bind(b))
        return -1;
    const QByteArray msg(60, 'x'); // a button write's frame
    int done = 0;
    QObject::connect(&b, &Socket::readyRead, &b, [&] { drain(b, [&](quint16 port) { send(b, msg, port); }); });
    QObject::connect(&a, &Socket::readyRead, &a, [&] {
        drain(a, [&](quint16 port) {
            if (++done < n)
                send(a, msg, port);
            else
                QCoreApplication::quit();
        });
    });
    QElapsedTimer t;
    t.start();
    send(a, msg, b.localPort());
    QCoreApplication::exec();
    return done * 1e9 / double(t.nsecsElapsed());
}

double OwnRoundTrips(int n)
{
    const TIpv4Address host = TIpv4Address::fromString(HostAddr());
    return RoundTrips<TUdpSocket>(
        n, [&](TUdpSocket& s) { return s.bind(host, 0); },
        [&](TUdpSocket& s, const QByteArray& m, quint16 port) { s.writeDatagram(m, host, port); },
        [](TUdpSocket& s, const auto& onDatagram) {
            while (const auto d = s.receiveDatagram())
                onDatagram(d->FromPort);
        });
}

double QtRoundTrips(int n)
{
    const QHostAddress host(HostAddr());
    return RoundTrips<QUdpSocket>(
        n,
        [&](QUdpSocket& s) {
            s.setProxy(QNetworkProxy::NoProxy);
            return s.bind(host, 0);
        },
        [&](QUdpSocket& s, const QByteArray& m, quint16 port) { s.writeDatagram(m, host, port); },
        [](QUdpSocket& s, const auto& onDatagram) {
            // As TUdpLinkTransport read before.
            while (s.hasPendingDatagrams()) {
                QByteArray data(qMax<qint64>(s.pendingDatagramSize(), 0), Qt::Uninitialized);
                QHostAddress from;
                quint16 fromPort = 0;
                if (s.readDatagram(data.data(), data.size(), &from, &fromPort) < 0)
                    break;
                onDatagram(fromPort);
            }
        });
}

// The child's own figure for its first use (us), and the whole child's life as the parent saw
// it (ms).
std::pair<double, double> Child(const QString& program, const char* mode)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--first"), QString::fromLatin1(mode)});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {-1, -1};
    const double whole = double(t.nsecsElapsed()) / 1e6;
    return {p.readAllStandardOutput().trimmed().toDouble() / 1000.0, whole};
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--first") == 0)
        return FirstUse(qstrcmp(argv[2], "own") == 0);
#ifdef PF_BENCH_OWN_ONLY
    return 2;
#else
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") {
        std::fprintf(stderr, "bench_udp: run it inside scripts/isolated-lan\n");
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    const QString ownOnly = self + QStringLiteral("_own");
    std::vector<double> firstQt, firstOwn, queryQt, queryOwn, rttQt, rttOwn, lifeQt, lifeOwn, lifeOwnOnly;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 8; ++i) {
            const auto qt = Child(self, "qt");
            const auto own = Child(self, "own");
            const auto ownOnlyChild = Child(ownOnly, "own");
            firstQt.push_back(qt.first);
            firstOwn.push_back(own.first);
            lifeQt.push_back(qt.second);
            lifeOwn.push_back(own.second);
            lifeOwnOnly.push_back(ownOnlyChild.second);
        }
        queryQt.push_back(QueryMicros(false, 500));
        queryOwn.push_back(QueryMicros(true, 500));
        rttQt.push_back(QtRoundTrips(20000));
        rttOwn.push_back(OwnRoundTrips(20000));
    }
    std::printf("%-52s %12s %12s %7s\n", "medians", "Qt Network", "own", "own/Qt");
    auto row = [](const char* what, const std::vector<double>& qt, const std::vector<double>& own) {
        std::printf("%-52s %12.1f %12.1f %7.2f\n", what, Median(qt), Median(own), Median(own) / Median(qt));
    };
    row("first query + 3 binds in a fresh process (us)", firstQt, firstOwn);
    row("host query (us)", queryQt, queryOwn);
    row("round trips per second, host address", rttQt, rttOwn);
    row("child's whole life, both linked with Qt Network (ms)", lifeQt, lifeOwn);
    row("child's whole life, own one without Qt Network (ms)", lifeQt, lifeOwnOnly);
    return 0;
#endif
}
