#include "app/Application.h"

#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "designer/Dialogs.h"
#include "library/DemoLibrary.h"

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QUrl>

int RunPanelforge(int argc, char** argv)
{
    PanelforgeApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Panelforge"));
    QApplication::setApplicationVersion(QStringLiteral(PANELFORGE_VERSION));
    SetShellOpenHandler([](const QString& target) {
        QDesktopServices::openUrl(QUrl::fromUserInput(target));
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Designs and plays control-panel APPs for Vexlo controllers."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("app"),
                                 QStringLiteral("Name of a library APP to play in stand-alone mode."),
                                 QStringLiteral("[app]"));
    const QCommandLineOption seedDemo(
        QStringLiteral("seed-demo-library"),
        QStringLiteral("Before starting, create a library holding the demo APP when there is no library yet."));
    parser.addOption(seedDemo);
    parser.process(app);
    if (parser.isSet(seedDemo)) RunGuarded([] { SeedDemoLibrary(); });

    // Discovery starts before the window and ends after it; so does the link socket.
    VexloComms comms;
    TUdpLinkTransport linkSocket;

    TMainForm::Options options;
    const QStringList args = parser.positionalArguments();
    if (!args.isEmpty()) options.AppParam = args.first();
    options.Comms = &comms;
    options.LinkTransport = &linkSocket;
    TMainForm form(options);
    MessageBoxDialogs reportDialogs(&form);
    PanelforgeApplication::setReportDialogs(&reportDialogs);
    form.show();
    const int rc = app.exec();
    PanelforgeApplication::setReportDialogs(nullptr);
    linkSocket.close();
    return rc;
}
