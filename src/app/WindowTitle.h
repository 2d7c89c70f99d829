#pragma once
// The main window's title: the APP's name and a marker of unsaved work in design mode
// ("Tank Demo* - Panelforge", "Untitled - Panelforge" for a new APP), the APP's name alone in
// stand-alone mode, where nothing can be changed.

#include <QString>

class TMainForm;

// The title with the window's modified placeholder "[*]" where the marker goes.
QString DesignWindowTitle(const QString& appName, bool standAlone);
// Keeps the form's title and modified marker up to date from now on.
void FollowWindowTitle(TMainForm& form);
