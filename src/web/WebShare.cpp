/*
 * Puts the web server behind the share service interface. ensure() builds the token store and then
 * the server the first time either is needed, and forwards the server's client count signal.
 * start() checks the address, stops any listening server, sets the client limit, listens, and only
 * then builds the play view that joins the runtime to the server and emits sharingChanged(true).
 * stop() closes the server and drops the view. The const queries return defaults while no server
 * exists, so asking never creates tokens or writes settings.
 */
#include "web/WebShare.h"

#include "web/WebPlayView.h"

#include <QHostAddress>

TWebShare::TWebShare(TPlayRuntime& runtime, QSettings* store, QObject* parent)
    : TShareService(parent)
    , FRuntime(runtime)
    , FStore(store)
{
}

void TWebShare::ensure()
{
    // The server exists only once ensure() has run in full, so it marks both objects as built. The
    // tokens must come first because the server is built on a reference to them.
    if (FServer) return;
    FTokens = std::make_unique<TWebTokens>(FStore);
    FServer = std::make_unique<TWebServer>(*FTokens);
    // Connected once, because everything after the early return runs only on the first call.
    connect(FServer.get(), &TWebServer::clientCountChanged, this, &TShareService::clientCountChanged);
}

TWebServer& TWebShare::server()
{
    ensure();
    return *FServer;
}

TWebTokens& TWebShare::tokens()
{
    ensure();
    return *FTokens;
}

TWebShare::~TWebShare()
{
    // The view is built on the server, so it is reset first. The server then goes before the
    // tokens it refers to, which are freed last as a member.
    FView.reset();
    FServer.reset();
}

TShareService::TBind TWebShare::bindKind(const QString& text) const
{
    const QHostAddress address(text);
    if (address.isNull()) return TBind::Invalid;
    return address == QHostAddress::AnyIPv4 || address == QHostAddress::Any ? TBind::Every : TBind::One;
}

bool TWebShare::start(const QString& text, quint16 port, int maxClients, const QString& linkHost, QString* error)
{
    const QHostAddress address(text);
    // Checked before ensure(), so a bad address makes no tokens and writes no settings.
    if (address.isNull()) {
        if (error) *error = QStringLiteral("\"%1\" is not an IP address").arg(text);
        return false;
    }
    ensure();
    // Restarting on a new address goes through stop(), which drops the old view and emits
    // sharingChanged(false) before the new listen.
    if (FServer->isListening()) stop();
    FServer->setMaxClients(maxClients);
    QString why;
    // On failure any earlier session is already stopped, so sharing stays off and
    // sharingChanged(true) is not emitted.
    if (!FServer->listen(address, port, &why)) {
        if (error)
            *error = QStringLiteral("cannot serve on %1 port %2: %3").arg(address.toString()).arg(port).arg(why);
        return false;
    }
    FLinkHost = linkHost;
    FView = std::make_unique<TWebPlayView>(FRuntime, *FServer);
    emit sharingChanged(true);
    return true;
}

void TWebShare::stop()
{
    // Returns at once when not listening, so repeated calls emit sharingChanged(false) only once
    // and never create a server.
    if (!isSharing()) return;
    FServer->close();
    FView.reset();
    emit sharingChanged(false);
}

bool TWebShare::isSharing() const { return FServer && FServer->isListening(); }

// With no server the result is an empty QUrl. The link host comes from the last successful
// start().
QUrl TWebShare::link(TWebRole role) const { return FServer ? FServer->link(role, FLinkHost) : QUrl(); }

void TWebShare::renewLinks() { server().renewLinks(); }

bool TWebShare::isTls() const { return FServer && FServer->isTls(); }

bool TWebShare::setTls(const QString& certFile, const QString& keyFile, QString* error)
{
    return server().setTls(certFile, keyFile, error);
}

int TWebShare::clientCount() const { return FServer ? FServer->clientCount() : 0; }

// Before the first server exists, the server's default limit is reported.
int TWebShare::maxClients() const { return FServer ? FServer->maxClients() : TWebServer::DefaultMaxClients; }

// The caller gets a new object, whose lifetime follows `parent` under Qt ownership when one is
// given.
TShareService* PanelforgeNewShareService(TPlayRuntime& runtime, QSettings* store, QObject* parent)
{
    return new TWebShare(runtime, store, parent);
}
