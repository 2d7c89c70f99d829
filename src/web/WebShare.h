#pragma once
// TWebShare: the share service (play/ShareService.h) on the web server of this folder. Owns
// the tokens (kept in the given settings), the server and the view that ties it to the
// runtime. Off until start(); stop() ends every session. The links name the bound address,
// or the host's own address when bound to every address.

#include "play/ShareService.h"
#include "web/WebServer.h"
#include "web/WebTokens.h"

#include <QObject>
#include <memory>

class QSettings;
class TPlayRuntime;
class TWebPlayView;

class TWebShare : public TShareService
{
    Q_OBJECT
public:
    // `store` (may be null) must outlive this object.
    TWebShare(TPlayRuntime& runtime, QSettings* store, QObject* parent = nullptr);
    ~TWebShare() override;

    TBind bindKind(const QString& address) const override;
    bool start(const QString& address, quint16 port, int maxClients, const QString& linkHost,
               QString* error) override;
    void stop() override;
    bool isSharing() const override;
    QUrl link(TWebRole role) const override;
    void renewLinks() override;
    bool isTls() const override;
    bool setTls(const QString& certFile, const QString& keyFile, QString* error) override;
    int clientCount() const override;
    int maxClients() const override;

    // Made on first use: a window that never shares keeps no tokens and writes no settings.
    TWebServer& server();
    TWebTokens& tokens();

private:
    void ensure();
    TPlayRuntime& FRuntime;
    QSettings* FStore;
    std::unique_ptr<TWebTokens> FTokens;
    std::unique_ptr<TWebServer> FServer;
    std::unique_ptr<TWebPlayView> FView;
    QString FLinkHost;
};

// The module's entry: a share service for the runtime, its tokens kept in `store` (may be
// null; must outlive it). The program finds it by this name (app/ShareModule.h).
extern "C" Q_DECL_EXPORT TShareService* PanelforgeNewShareService(TPlayRuntime& runtime, QSettings* store,
                                                                  QObject* parent);
