/*
 * Implements TUdpSocket directly on Winsock or POSIX sockets, chosen at compile time. The
 * anonymous namespace gives both platforms the same helpers: error codes, last error, interrupted
 * and would-block tests, close, start-up and opening a non-blocking socket. bind opens and sets up
 * the descriptor, records the address the system actually gave it, and attaches a read notifier
 * that emits readyRead; close undoes all of this. writeDatagram and receiveDatagram retry on
 * interruption and store failures in FError, which errorString turns into text.
 */
#include "comms/UdpSocket.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#ifndef SIO_UDP_CONNRESET // older SDKs leave it out
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
using TNative = SOCKET;
using TSockLen = int;
// Errors the class sets itself without a system call (unbound socket, null address, oversized
// datagram), mapped so both platforms report their native codes.
constexpr int ErrNotBound = WSAENOTSOCK;
constexpr int ErrInvalid = WSAEINVAL;
constexpr int ErrTooLong = WSAEMSGSIZE;
int LastError() { return WSAGetLastError(); }
bool Interrupted(int e) { return e == WSAEINTR; }
bool WouldBlock(int e) { return e == WSAEWOULDBLOCK; }
void CloseNative(qintptr fd) { ::closesocket(TNative(fd)); }

// Winsock is started once for the process and left running until it ends.
bool StartNetworking()
{
    // A function-local static runs the lambda only on the first call, and every later call returns
    // the same result, including a failed start.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// On any failure the socket is closed and the error is put back, so bind's LastError() reports the
// failing setting and not the close.
TNative OpenNative()
{
    const TNative s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return s;
    u_long on = 1;
    // An ICMP "port unreachable" for an earlier send would otherwise fail the next receive.
    BOOL report = FALSE;
    DWORD returned = 0;
    // Both settings must succeed; if the non-blocking switch fails, the short-circuit skips
    // WSAIoctl.
    if (::ioctlsocket(s, FIONBIO, &on) != 0
        || WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr) != 0) {
        const int e = LastError();
        ::closesocket(s);
        WSASetLastError(e);
        return INVALID_SOCKET;
    }
    return s;
}
#else
using TNative = int;
using TSockLen = socklen_t;
constexpr int ErrNotBound = EBADF;
constexpr int ErrInvalid = EINVAL;
constexpr int ErrTooLong = EMSGSIZE;
int LastError() { return errno; }
bool Interrupted(int e) { return e == EINTR; }
bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK; }
void CloseNative(qintptr fd) { ::close(int(fd)); }
bool StartNetworking() { return true; }

// Where SOCK_NONBLOCK exists, both flags are set when the socket is created; otherwise fcntl adds
// them afterwards, and errno is saved across close for the caller.
TNative OpenNative()
{
#ifdef SOCK_NONBLOCK
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
#else
    const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s < 0)
        return s;
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0 || ::fcntl(s, F_SETFD, FD_CLOEXEC) < 0) {
        const int e = errno;
        ::close(s);
        errno = e;
        return -1;
    }
    return s;
#endif
}
#endif

// Port and address go into network byte order; for example, port 30303 is stored through htons.
sockaddr_in ToNative(TIpv4Address address, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address.toUInt());
    return sa;
}

} // namespace

TUdpSocket::TUdpSocket(QObject* parent) : QObject(parent) {}

TUdpSocket::~TUdpSocket() { close(); }

QString TUdpSocket::errorString() const
{
    return FError ? qt_error_string(FError) : QString();
}

// Closing first means a failed bind leaves the socket unbound, never still on its previous
// binding.
bool TUdpSocket::bind(TIpv4Address address, quint16 port)
{
    close();
    if (address.isNull()) {
        FError = ErrInvalid;
        return false;
    }
    if (!StartNetworking()) {
        FError = LastError();
        return false;
    }
    const TNative s = OpenNative();
    // TNative(NoSocket) is -1 on POSIX and converts to INVALID_SOCKET on Windows, so one test
    // covers both platforms.
    if (s == TNative(NoSocket)) {
        FError = LastError();
        return false;
    }
    const qintptr fd = qintptr(s);
    // Broadcast sending is on for every socket, as it is for Qt's UDP sockets: discovery asks
    // 255.255.255.255, and the link's socket costs nothing by having it.
    const int on = 1;
    // getsockname reads back the real binding, so a bind on port 0 records the port the system
    // picked, not 0.
    const sockaddr_in local = ToNative(address, port);
    sockaddr_in bound{};
    TSockLen boundLen = sizeof bound;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0
        || ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) {
        // The error is read before CloseNative, which could overwrite it.
        const int e = LastError();
        CloseNative(fd);
        FError = e;
        return false;
    }
    // State is stored only after all three calls succeed.
    FFd = fd;
    FLocalPort = ntohs(bound.sin_port);
    FLocalAddress = TIpv4Address(quint32(ntohl(bound.sin_addr.s_addr)));
    FError = 0;
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TUdpSocket::readyRead);
    return true;
}

void TUdpSocket::close()
{
    if (FNotifier) {
        // Off before the descriptor goes, so its number can be taken again at once. The
        // notifier itself goes later: this may run inside its own signal.
        FNotifier->setEnabled(false);
        FNotifier->deleteLater();
        FNotifier = nullptr;
    }
    // Resetting FFd makes a later close, such as the destructor's after an explicit close, leave
    // the descriptor alone.
    if (FFd != NoSocket) {
        CloseNative(FFd);
        FFd = NoSocket;
    }
    FLocalPort = 0;
    FLocalAddress = TIpv4Address();
}

bool TUdpSocket::writeDatagram(QByteArrayView data, TIpv4Address address, quint16 port)
{
    // Only one error is recorded, tested in order: an unbound socket with a null address reports
    // ErrNotBound.
    if (!isBound() || address.isNull() || data.size() > MaxDatagramSize) {
        FError = !isBound() ? ErrNotBound : address.isNull() ? ErrInvalid : ErrTooLong;
        return false;
    }
    const sockaddr_in to = ToNative(address, port);
    for (;;) {
        const auto sent = ::sendto(TNative(FFd), data.data(), int(data.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent >= 0)
            return qsizetype(sent) == data.size();
        const int e = LastError();
        if (!Interrupted(e)) {
            FError = e;
            return false;
        }
    }
}

std::optional<TUdpDatagram> TUdpSocket::receiveDatagram()
{
    // An unbound socket returns nothing and leaves FError unchanged.
    if (!isBound())
        return std::nullopt;
    // One buffer the size of the largest datagram, so none is ever cut short; each datagram
    // is copied out at the length received.
    if (FBuffer.size() < MaxDatagramSize)
        FBuffer.resize(MaxDatagramSize);
    for (;;) {
        sockaddr_in from{};
        TSockLen fromLen = sizeof from;
        const auto n = ::recvfrom(TNative(FFd), FBuffer.data(), int(FBuffer.size()), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n >= 0) {
            TUdpDatagram d;
            d.Data = QByteArray(FBuffer.constData(), qsizetype(n));
            // The sender is filled in only for a complete IPv4 address; otherwise From stays null
            // and FromPort 0.
            if (fromLen >= TSockLen(sizeof from) && from.sin_family == AF_INET) {
                d.From = TIpv4Address(quint32(ntohl(from.sin_addr.s_addr)));
                d.FromPort = ntohs(from.sin_port);
            }
            return d;
        }
        const int e = LastError();
        if (Interrupted(e))
            continue;
        // Would-block means the queue is empty, which is the normal end of a read loop, so FError
        // is left alone; any other error is recorded.
        if (!WouldBlock(e))
            FError = e;
        return std::nullopt;
    }
}
