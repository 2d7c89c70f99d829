#include "app/ShareModule.h"

#include "play/ShareService.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>

namespace {

QMutex MakerLock;
TShareServiceMaker Maker = nullptr;

// Beside the program in a build tree; in <prefix>/lib/panelforge when installed.
QStringList ModuleFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/../lib/panelforge"))};
}

TShareServiceMaker LoadMaker(QString* error)
{
    // Every place's reason is told: a module that is there but does not load matters more
    // than the next place not having one.
    QStringList why;
    for (const QString& folder : ModuleFolders()) {
        // Never unloaded: the services it makes live until the program ends.
        auto* module = new QLibrary(folder + u'/' + QLatin1String(ShareModuleName));
        // Every symbol bound now: a module that does not fit this program fails here, whole.
        module->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (module->load()) {
            if (auto maker = reinterpret_cast<TShareServiceMaker>(module->resolve(ShareModuleEntry))) return maker;
            why << module->errorString();
            module->unload();
        } else {
            why << module->errorString();
        }
        delete module;
    }
    if (error) *error = QStringLiteral("Sharing is not available: %1").arg(why.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

void SetShareServiceMaker(TShareServiceMaker maker)
{
    const QMutexLocker lock(&MakerLock);
    Maker = maker;
}

TShareService* NewShareService(TPlayRuntime& runtime, QSettings* store, QObject* parent, QString* error)
{
    TShareServiceMaker maker;
    {
        const QMutexLocker lock(&MakerLock);
        if (!Maker) Maker = LoadMaker(error);
        maker = Maker;
    }
    return maker ? maker(runtime, store, parent) : nullptr;
}
