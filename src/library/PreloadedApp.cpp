/*
 * Reads one APP ahead of time into a sink that records refused values instead of stopping, then
 * replays that read into a live sink with the outcome loading would have given: the same answer,
 * the same skipped values and the same thrown error.
 */
#include "library/PreloadedApp.h"

#include "library/Library.h"

TPreloadedApp PreloadApp(const QString& folder, const QString& name)
{
    TPreloadedApp app;
    app.Name = name;
    try {
        TLibrary library(folder);
        library.ReadLibrary();
        app.Library = library.lastRead();
        app.Message = library.LoadAppFromLibrary(name, app.Read);
    } catch (const TLibraryError& e) {
        app.Failed = true;
        app.Message = e.message();
    }
    return app;
}

bool TPreloadedApp::Serves(const QString& name, const TLibrary& library) const
{
    if (name != Name)
        return false;
    library.Refresh();
    return Library.Text == library.text();
}

QString TPreloadedApp::ReplayInto(TAppSink& sink) const
{
    // A message without Failed is LoadAppFromLibrary's answer that nothing was read. With Failed,
    // whatever came before the error is still replayed before the throw.
    if (!Message.isEmpty() && !Failed)
        return Message; // not found: nothing was read
    ReplayApp(Read, sink);
    for (const QString& message : Read.refused)
        sink.skipRefusedValue(message);
    if (Failed)
        throw TLibraryError(Message);
    return {};
}
