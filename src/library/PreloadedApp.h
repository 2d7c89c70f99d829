#pragma once
// An APP read from the library ahead of the window that plays it: start-up reads it on another
// thread while the window is built, and the window takes it only when the library still holds
// the text it was read from.
//
//   PreloadApp(folder, name)   reads the library in folder (nothing written) and the first APP
//                              of that name, as LoadAppFromLibrary would; any thread.
//   TPreloadedApp::Serves(name, library)  whether it is that APP as the library holds it now
//                              (the library reads its file again when it changed).
//   TPreloadedApp::ReplayInto(sink)  feeds it to a sink that goes on past refused values, as
//                              loading it there would have: returns LoadAppFromLibrary's answer
//                              ("" when loaded) and throws its TLibraryError.

#include "library/Library.h"
#include "library/LibraryFormat.h"

#include <QString>
#include <QStringList>

struct TPreloadedApp
{
    QString Name;
    TLibrary::TRead Library; // the library's read it came from (no Stamp.exists: none)
    QString Message;     // the answer, or the error's text when Failed
    bool Failed = false;

    // What reading gave, and the values it left out.
    struct TRead : TCollectingSink
    {
        QStringList refused;
        bool skipRefusedValue(const QString& message) override
        {
            refused << message;
            return true;
        }
    } Read;

    bool Serves(const QString& name, const TLibrary& library) const;
    QString ReplayInto(TAppSink& sink) const;
};

TPreloadedApp PreloadApp(const QString& folder, const QString& name);
