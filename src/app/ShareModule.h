#pragma once
// Where the program gets its share service: from the share module (src/web built as
// "panelforge-share"), loaded the first time sharing is wanted, so that a start which never
// shares never loads Qt Network. Tests that link the web library hand its maker in instead.

#include <QString>

class QObject;
class QSettings;
class TPlayRuntime;
class TShareService;

using TShareServiceMaker = TShareService* (*)(TPlayRuntime& runtime, QSettings* store, QObject* parent);

// The module's file name without its platform suffix, and the maker it exports.
inline constexpr char ShareModuleName[] = "panelforge-share";
inline constexpr char ShareModuleEntry[] = "PanelforgeNewShareService";

// From now on, NewShareService() uses `maker` (null: the module again).
void SetShareServiceMaker(TShareServiceMaker maker);

// A share service for the runtime, its tokens kept in `store` (may be null; must outlive
// it), owned by `parent`. Null with a one-line reason when the module cannot be loaded.
TShareService* NewShareService(TPlayRuntime& runtime, QSettings* store, QObject* parent, QString* error);
