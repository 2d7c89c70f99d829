#include "web/WebShare.h"

#include "web/WebPlayView.h"

TWebShare::TWebShare(TPlayRuntime& runtime, QSettings* store, QObject* parent)
    : QObject(parent)
    , FRuntime(runtime)
    , FStore(store)
{
}

void TWebShare::ensure()
{
    if (FServer) return;
    FTokens = std::make_unique<TWebTokens>(FStore);
    FServer = std::make_unique<TWebServer>(*FTokens);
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
    FView.reset();
    FServer.reset();
}

bool TWebShare::start(const QHostAddress& address, quint16 port, int maxClients, const QString& linkHost,
                      QString* error)
{
    ensure();
    if (FServer->isListening()) stop();
    FServer->setMaxClients(maxClients);
    QString why;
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
    if (!isSharing()) return;
    FServer->close();
    FView.reset();
    emit sharingChanged(false);
}

bool TWebShare::isSharing() const { return FServer && FServer->isListening(); }

QUrl TWebShare::link(TWebRole role) const { return FServer ? FServer->link(role, FLinkHost) : QUrl(); }

void TWebShare::renewLinks() { server().renewLinks(); }
