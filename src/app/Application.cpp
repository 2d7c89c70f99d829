#include "app/Application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>

int RunPanelforge(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Panelforge"));
    QApplication::setApplicationVersion(QStringLiteral(PANELFORGE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Designs and plays control-panel APPs for Vexlo controllers."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("app"),
                                 QStringLiteral("Name of a library APP to play in stand-alone mode."),
                                 QStringLiteral("[app]"));
    parser.process(app);

    QWidget w;
    w.setWindowTitle(QStringLiteral("Panelforge"));
    w.show();
    return app.exec();
}
