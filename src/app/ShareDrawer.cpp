/*
 * Builds the "Share with browsers" drawer around an optional TShareService and the per-user
 * QSettings it reads and writes. AttachTo gives the window a factory that makes the service and
 * the drawer on first use. If sharing was left on, it also calls restore once the window is first
 * painted. restore checks the switch, and the switch drives setSharing, which starts or stops the
 * service and saves the choice. showLinks redraws the client count, both links and their QR codes
 * from the service's current state, after every change and whenever the number of clients changes.
 */
#include "app/ShareDrawer.h"

#include "app/AfterFirstPaint.h"
#include "app/MainForm.h"
#include "app/QrCode.h"
#include "app/SettingsPage.h"
#include "app/ShareModule.h"
#include "comms/VexloComms.h"
#include "play/ShareService.h"

#include <QCheckBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The side, in pixels, of each QR code label. showLinks scales codes up by whole factors to fit
// within it.
constexpr int CodePixels = 200;
constexpr int RestoreLatestMs = 1000;

QLabel* Text(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}
} // namespace

TShareDrawer::TShareDrawer(TShareService* share, QSettings& settings, const QString& linkHost, QWidget* parent,
                           const QString& unavailable)
    : Drawer(QStringLiteral("Share with browsers"), 360, RightSide, parent)
    , FShare(share)
    , FSettings(settings)
    , FLinkHost(linkHost)
{
    setObjectName(QStringLiteral("ShareDrawer"));
    auto* done = addHeaderButton(QStringLiteral("Done"), QStringLiteral("ShareDoneButton"));
    connect(done, &QPushButton::clicked, this, &Drawer::close);

    ShareSwitch = new QCheckBox(QStringLiteral("Share this APP with browsers on the network"), this);
    ShareSwitch->setObjectName(QStringLiteral("ShareSwitch"));
    body()->addWidget(ShareSwitch);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Text(QStringLiteral("Port"), this, false));
    PortBox = new QSpinBox(this);
    PortBox->setObjectName(QStringLiteral("SharePort"));
    PortBox->setRange(1, 65535);
    // Starts with the port saved after the last successful start, or the service's default.
    PortBox->setValue(FSettings.value(TShareService::PortKey, TShareService::DefaultPort).toInt());
    portRow->addWidget(PortBox);
    portRow->addStretch();
    body()->addLayout(portRow);

    ErrorText = Text(QString(), this);
    ErrorText->setObjectName(QStringLiteral("ShareError"));
    ErrorText->setStyleSheet(QStringLiteral("color: #c0392b;"));
    // With no service, the reason passed in is shown and the switch cannot be used.
    ErrorText->setVisible(!FShare);
    ErrorText->setText(unavailable);
    ShareSwitch->setEnabled(FShare);
    body()->addWidget(ErrorText);

    ClientCount = Text(QString(), this);
    ClientCount->setObjectName(QStringLiteral("ShareClientCount"));
    body()->addWidget(ClientCount);

    // Adds a bold title with a one-line description, then a selectable label for the link, then a
    // centred square label for its QR code. Object names take the suffixes "Link" and "Code", for
    // example "ShareOperatorLink".
    auto addLink = [this](const QString& title, const QString& what, QLabel*& link, QLabel*& code, const QString& name) {
        auto* t = Text(QStringLiteral("<b>%1</b><br>%2").arg(title, what), this);
        body()->addWidget(t);
        link = Text(QString(), this);
        link->setObjectName(name + QStringLiteral("Link"));
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body()->addWidget(link);
        code = new QLabel(this);
        code->setObjectName(name + QStringLiteral("Code"));
        code->setFixedSize(CodePixels, CodePixels);
        body()->addWidget(code, 0, Qt::AlignHCenter);
    };
    addLink(QStringLiteral("Operator link"), QStringLiteral("Plays the APP: presses, toggles and moves controls."),
            OperatorLink, OperatorCode, QStringLiteral("ShareOperator"));
    addLink(QStringLiteral("Viewer link"), QStringLiteral("Watches only: every control is read-only."),
            ViewerLink, ViewerCode, QStringLiteral("ShareViewer"));

    NewLinksButton = new QPushButton(QStringLiteral("New links"), this);
    NewLinksButton->setObjectName(QStringLiteral("ShareNewLinks"));
    NewLinksButton->setToolTip(QStringLiteral("Replace both links; every connected browser is disconnected"));
    body()->addWidget(NewLinksButton);
    body()->addStretch();

    connect(ShareSwitch, &QCheckBox::toggled, this, &TShareDrawer::setSharing);
    connect(NewLinksButton, &QPushButton::clicked, this, &TShareDrawer::newLinks);
    // Shows the starting state. With no service, or with one that is not serving, this is "Not
    // sharing." with empty links and codes.
    showLinks();
}

void TShareDrawer::AttachTo(TMainForm& form, TLazyDrawer<TShareDrawer>& drawer)
{
    TPlayRuntime& runtime = form.Runtime();
    // Parented to the window, so the settings outlive the drawer, which keeps a reference to them.
    // Make captures the pointer, not a copy.
    auto* settings = new QSettings(QStringLiteral("Kestrune"), QStringLiteral("Panelforge"), &form);
    // Built when first opened, or when sharing is to start with the window.
    drawer.Make = [&form, &runtime, settings] {
        QString unavailable;
        TShareService* share = NewShareService(runtime, settings, &form, &unavailable);
        // With no link to a unit there is no local address, so the host is empty.
        const QString host = runtime.hasLink() ? runtime.comms().GetLocalIPAddr() : QString();
        return new TShareDrawer(share, *settings, host, &form, unavailable);
    };
    // After the window's first frame: loading the share module is no part of it. A window
    // that is not painted (started minimized) still shares, a moment later.
    if (settings->value(TShareService::ShareKey, false).toBool())
        AfterFirstPaint(form.DesktopView()->viewport(), [&drawer] { drawer->restore(); }, RestoreLatestMs);
}

void TShareDrawer::AddOpenButtonTo(QWidget* panel, QObject* context, TLazyDrawer<TShareDrawer>& drawer)
{
    auto* openButton = new QPushButton(QStringLiteral("Share with browsers..."), panel);
    openButton->setObjectName(QStringLiteral("ShareButton"));
    openButton->setToolTip(QStringLiteral("Play this APP from phones and tablets on the network"));
    openButton->setMinimumHeight(34);
    panel->layout()->addWidget(openButton);
    // `context` ends the connection when it is destroyed. `drawer` is captured by reference, so it
    // must live as long as the button can be clicked.
    connect(openButton, &QPushButton::clicked, context, [&drawer] { drawer->open(); });
}

// Only turns sharing on. Checking the switch emits toggled, which runs setSharing(true); if the
// switch is already checked, nothing happens.
void TShareDrawer::restore()
{
    if (FSettings.value(TShareService::ShareKey, false).toBool()) ShareSwitch->setChecked(true);
}

void TShareDrawer::setSharing(bool on)
{
    // Returning before ShareKey is written keeps the saved choice. The blocker stops the uncheck
    // from re-entering setSharing.
    if (!FShare) {
        // The reason stays shown, and the user's choice for when sharing is available again.
        QSignalBlocker block(ShareSwitch);
        ShareSwitch->setChecked(false);
        return;
    }
    ErrorText->hide();
    if (!on) {
        FShare->stop();
    } else {
        const quint16 port = quint16(PortBox->value());
        const QString bindText = FSettings.value(TShareService::BindKey).toString();
        // An empty Web/Bind setting means the drawer serves on the host's own address.
        const QString bind = bindText.isEmpty() ? FLinkHost : bindText;
        const TShareService::TBind kind = FShare->bindKind(bind);
        // Only when binding to every address do the links carry the host's address; otherwise
        // start gets an empty link host.
        const QString linkHost = kind == TShareService::TBind::Every ? FLinkHost : QString();
        QString error;
        const QString cert = FSettings.value(TShareService::CertKey).toString();
        const QString key = FSettings.value(TShareService::KeyKey).toString();
        // TLS is set up only when a certificate is configured, and only once per service. If it
        // fails, setTls fills `error`, and the chain ends without starting.
        if (!cert.isEmpty() && !FShare->isTls() && !FShare->setTls(cert, key, &error)) {
            // the reason is shown below
        } else if (kind == TShareService::TBind::Invalid) {
            error = QStringLiteral("No network address to serve on.");
        } else if (!FShare->start(bind, port, FSettings.value(TShareService::MaxClientsKey, TShareService::DefaultMaxClients).toInt(),
                                  linkHost, &error)) {
            // Upper-cases the first letter of the service's message before it is shown.
            error[0] = error[0].toUpper();
        }
        // On any error the switch is unchecked silently and `on` becomes false, so the saved
        // choice is cleared and the port stays editable.
        if (!error.isEmpty()) {
            ErrorText->setText(error);
            ErrorText->show();
            QSignalBlocker block(ShareSwitch);
            ShareSwitch->setChecked(false);
            on = false;
        } else {
            // The port is saved only after a successful start. UniqueConnection keeps repeated
            // switch-ons from adding more showLinks calls per client change.
            FSettings.setValue(TShareService::PortKey, port);
            connect(FShare, &TShareService::clientCountChanged, this, &TShareDrawer::showLinks,
                    Qt::UniqueConnection);
        }
    }
    FSettings.setValue(TShareService::ShareKey, on);
    // The port cannot be edited while serving; changing it needs sharing to be switched off and on
    // again.
    PortBox->setEnabled(!on);
    showLinks();
}

void TShareDrawer::newLinks()
{
    if (FShare) FShare->renewLinks();
    showLinks();
}

void TShareDrawer::showLinks()
{
    // Also false when there is no service, so every branch below then shows the not-sharing state
    // without using FShare.
    const bool on = FShare && FShare->isSharing();
    NewLinksButton->setEnabled(on);
    ClientCount->setText(on ? QStringLiteral("Browsers connected: %1 of %2")
                                  .arg(FShare->clientCount())
                                  .arg(FShare->maxClients())
                            : QStringLiteral("Not sharing."));
    auto fill = [on](QLabel* link, QLabel* code, const QString& url) {
        link->setText(on ? url : QString());
        // Whole pixels per module keep every module the same size.
        const QImage image = on ? QrCodeImage(url) : QImage();
        // Example: a 25-pixel-wide code is scaled by 200 / 25 = 8 to 200 pixels. A 33-pixel one is
        // scaled by 6 to 198 pixels. One wider than 200 pixels stays at scale 1.
        const int scale = image.isNull() ? 1 : std::max(1, CodePixels / image.width());
        code->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image.scaled(image.size() * scale)));
    };
    fill(OperatorLink, OperatorCode, FShare ? FShare->link(TWebRole::Operator).toString() : QString());
    fill(ViewerLink, ViewerCode, FShare ? FShare->link(TWebRole::Viewer).toString() : QString());
}
