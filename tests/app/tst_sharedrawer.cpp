// The "Share with browsers" drawer over a play runtime: off until switched on, links as text
// and QR codes, the browser count, New links, the port remembered, a port in use said plainly.
// Serves on 127.0.0.1 only; run it under unshare -n or scripts/isolated-lan.

#include "app/QrCode.h"
#include "app/ShareDrawer.h"
#include "app/ShareModule.h"
#include "library/DemoLibrary.h"
#include "play/PlayRuntime.h"
#include "web/WebShare.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

class TestShareDrawer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void offUntilTurnedOn();
    void linksCountAndNewLinks();
    void portInUseIsSaid();
    void rememberedAcrossStarts();
    void withoutTheModuleItSaysWhy();

private:
    void make();
    quint16 freePort();

    // The directory is a member of the test object, so every test function shares the same
    // web.ini. That is why init clears it before each test.
    QTemporaryDir FDir;
    std::unique_ptr<QSettings> FSettings;
    std::unique_ptr<TPlayRuntime> FRuntime;
    std::unique_ptr<QWidget> FWindow;
    // The share and the drawer are children of FWindow, so resetting FWindow deletes them. Until
    // make runs again these pointers must not be used.
    TWebShare* FShare = nullptr;
    TShareDrawer* FDrawer = nullptr;
};

void TestShareDrawer::init()
{
    FSettings = std::make_unique<QSettings>(FDir.filePath(QStringLiteral("web.ini")), QSettings::IniFormat);
    FSettings->clear();
    // The runtime's callback returns 1 for every name and flag it is given.
    FRuntime = std::make_unique<TPlayRuntime>([](const QString&, bool) { return 1; });
    FRuntime->setDesign(QStringLiteral("Demo"), DemoAppSettings(), DemoAppControls());
    FRuntime->start();
    make();
}

void TestShareDrawer::make()
{
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(500, 700);
    // The share is built before the drawer because the drawer takes it. The drawer's host string
    // is the one that appears in the links it shows.
    FShare = new TWebShare(*FRuntime, FSettings.get(), FWindow.get());
    FDrawer = new TShareDrawer(FShare, *FSettings, QStringLiteral("127.0.0.1"), FWindow.get());
}

void TestShareDrawer::cleanup()
{
    // The window goes first because its share and drawer hold references to the runtime and to the
    // settings, which are destroyed after it.
    FWindow.reset();
    FRuntime.reset();
    FSettings.reset();
}

quint16 TestShareDrawer::freePort()
{
    QTcpServer probe;
    // Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
    // scope, so the port is free again when it is returned, but only as far as nothing else takes
    // it first.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void TestShareDrawer::offUntilTurnedOn()
{
    QVERIFY(!FDrawer->ShareSwitch->isChecked());
    QVERIFY(!FShare->isSharing());
    QCOMPARE(FDrawer->PortBox->value(), 8080);
    QCOMPARE(FDrawer->ClientCount->text(), QStringLiteral("Not sharing."));
    QVERIFY(FDrawer->OperatorLink->text().isEmpty());
    QVERIFY(FDrawer->OperatorCode->pixmap().isNull());
    QVERIFY(!FDrawer->NewLinksButton->isEnabled());
    // Nothing was kept either: no tokens before the user shares.
    QVERIFY(!FSettings->contains(TWebTokens::OperatorKey));
    // With nothing stored and the switch off, restore must leave sharing off.
    FDrawer->restore();
    QVERIFY(!FShare->isSharing());
}

void TestShareDrawer::linksCountAndNewLinks()
{
    const quint16 port = freePort();
    // The port is set before switching on. Once sharing, the port box is disabled, so the port
    // cannot change under a running server.
    FDrawer->PortBox->setValue(port);
    FDrawer->ShareSwitch->setChecked(true);
    QVERIFY(FShare->isSharing());
    QVERIFY(!FDrawer->PortBox->isEnabled());
    const QString op = FDrawer->OperatorLink->text();
    // The operator link is the host, the chosen port and the operator token as a query parameter.
    // The viewer link ends with the viewer token.
    QCOMPARE(op, QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(port).arg(QString::fromLatin1(FShare->tokens().token(TWebRole::Operator))));
    QVERIFY(FDrawer->ViewerLink->text().endsWith(QString::fromLatin1(FShare->tokens().token(TWebRole::Viewer))));
    // The code shown is the link's, whole modules, scaled.
    const QImage code = QrCodeImage(op);
    QVERIFY(!code.isNull());
    const QImage shown = FDrawer->OperatorCode->pixmap().toImage();
    // The shown code must be a whole multiple of the module grid. Turning it to one bit and
    // scaling it back to the code's size must then give the code exactly, which only holds if each
    // module was scaled by a whole factor.
    QCOMPARE(shown.width() % code.width(), 0);
    QCOMPARE(shown.convertToFormat(QImage::Format_Mono).scaled(code.size()), code);
    QCOMPARE(FDrawer->ClientCount->text(), QStringLiteral("Browsers connected: 0 of 16"));

    QWebSocket browser(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // The browser connects with the viewer token, and the count must reach 1. QTRY waits because
    // the connection arrives through the event loop.
    browser.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=%2").arg(port).arg(QString::fromLatin1(FShare->tokens().token(TWebRole::Viewer)))));
    QTRY_COMPARE(FDrawer->ClientCount->text(), QStringLiteral("Browsers connected: 1 of 16"));

    // New links changes the tokens. The connected browser is then dropped, and the count goes back
    // to 0, both checked with waits because the disconnect is asynchronous.
    FDrawer->NewLinksButton->click();
    QVERIFY(FDrawer->OperatorLink->text() != op);
    QTRY_COMPARE(browser.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(FDrawer->ClientCount->text(), QStringLiteral("Browsers connected: 0 of 16"));

    FDrawer->ShareSwitch->setChecked(false);
    QVERIFY(!FShare->isSharing());
    // Switching off stores false under the share key, so a later start does not share.
    QCOMPARE(FSettings->value(TWebShare::ShareKey).toBool(), false);
}

void TestShareDrawer::portInUseIsSaid()
{
    QTcpServer taken;
    // The server holds the port for the whole test, so the drawer's listen on it must fail. The
    // switch turns itself back off and the stored choice stays false.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    FDrawer->PortBox->setValue(taken.serverPort());
    FDrawer->ShareSwitch->setChecked(true);
    QVERIFY(!FShare->isSharing());
    QVERIFY(!FDrawer->ShareSwitch->isChecked());
    QVERIFY(!FDrawer->ErrorText->isHidden());
    QVERIFY2(FDrawer->ErrorText->text().startsWith(QStringLiteral("Cannot serve on 127.0.0.1 port %1").arg(taken.serverPort())),
             qPrintable(FDrawer->ErrorText->text()));
    QCOMPARE(FSettings->value(TWebShare::ShareKey).toBool(), false);
}

void TestShareDrawer::rememberedAcrossStarts()
{
    const quint16 port = freePort();
    FDrawer->PortBox->setValue(port);
    FDrawer->ShareSwitch->setChecked(true);
    const QString op = FDrawer->OperatorLink->text();
    // Only the window is reset. The runtime and the settings file stay, so make builds a new share
    // and drawer that read the same stored port, tokens and choice. Sharing resumes only on
    // restore, and the operator link comes out identical.
    FWindow.reset(); // the program ends while sharing
    make();
    QCOMPARE(FDrawer->PortBox->value(), int(port));
    QVERIFY(!FShare->isSharing());
    FDrawer->restore();
    QVERIFY(FShare->isSharing());
    QCOMPARE(FDrawer->OperatorLink->text(), op); // the bookmark still works
}

// No share module beside this test: the loader says so, and the drawer shows it, cannot be
// switched on, and keeps the user's choice for a start where sharing is available.
void TestShareDrawer::withoutTheModuleItSaysWhy()
{
    QString why;
    // Clearing the maker makes NewShareService return null and fill why with the reason.
    SetShareServiceMaker(nullptr);
    QVERIFY(!NewShareService(*FRuntime, FSettings.get(), FWindow.get(), &why));
    QVERIFY2(why.startsWith(QStringLiteral("Sharing is not available: ")), qPrintable(why));

    FSettings->setValue(TShareService::ShareKey, true);
    // The drawer gets no service, only the reason. It is parented to FWindow, so cleanup frees it.
    auto* drawer = new TShareDrawer(nullptr, *FSettings, QStringLiteral("127.0.0.1"), FWindow.get(), why);
    QVERIFY(!drawer->ErrorText->isHidden());
    QCOMPARE(drawer->ErrorText->text(), why);
    QVERIFY(!drawer->ShareSwitch->isEnabled());
    drawer->restore();
    QVERIFY(!drawer->ShareSwitch->isChecked());
    QCOMPARE(drawer->ErrorText->text(), why);
    QCOMPARE(FSettings->value(TShareService::ShareKey).toBool(), true);
    QCOMPARE(drawer->ClientCount->text(), QStringLiteral("Not sharing."));
    // With no service, New links does nothing visible: the operator link stays empty.
    drawer->NewLinksButton->click();
    QVERIFY(drawer->OperatorLink->text().isEmpty());
}

QTEST_MAIN(TestShareDrawer)
#include "tst_sharedrawer.moc"
