#pragma once
// The "Share with browsers" drawer: a switch that starts and stops serving the played APP,
// the operator link and the viewer link each as text and as a QR code, how many browsers are
// connected, the port, and "New links" (both links replaced, every browser disconnected).
// Off until the user turns it on; the switch and the port are remembered per user
// (Web/Share, Web/Port; Web/Bind and Web/MaxClients are read from the settings).

#include "designer/Drawer.h"

class QCheckBox;
class TMainForm;
class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class TShareService;

class TShareDrawer : public Drawer
{
    Q_OBJECT
public:
    // `linkHost`: the host's address on the unit's network (what links name when bound to
    // every address, and the address served on when Web/Bind is empty). Without a service
    // (the share module could not be loaded), the drawer says why and cannot be switched on.
    TShareDrawer(TShareService* share, QSettings& settings, const QString& linkHost, QWidget* parent,
                 const QString& unavailable = QString());

    QCheckBox* ShareSwitch = nullptr;
    QSpinBox* PortBox = nullptr;
    QLabel* OperatorLink = nullptr;
    QLabel* OperatorCode = nullptr;
    QLabel* ViewerLink = nullptr;
    QLabel* ViewerCode = nullptr;
    QLabel* ClientCount = nullptr;
    QLabel* ErrorText = nullptr;
    QPushButton* NewLinksButton = nullptr;

    // Starts sharing when the user left it on last time.
    void restore();
    void setSharing(bool on);
    void newLinks();

    // The window's part: the drawer serves the window's play runtime, and sharing starts as
    // soon as the window is up when the user left it on. The drawer and its service are made
    // on first use.
    static void AttachTo(TMainForm& form, TLazyDrawer<TShareDrawer>& drawer);
    // "Share with browsers..." in the settings page's panel (reached through the play-mode
    // options button in stand-alone mode) opens the drawer.
    static void AddOpenButtonTo(QWidget* panel, QObject* context, TLazyDrawer<TShareDrawer>& drawer);

private:
    void showLinks();
    TShareService* FShare;
    QSettings& FSettings;
    QString FLinkHost;
};
