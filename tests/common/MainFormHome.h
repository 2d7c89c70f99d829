#pragma once
// A main window of its own for a test: a private home folder (data, Downloads, Desktop), the
// recording dialogs seam and a host without any network.

#include "app/MainForm.h"
#include "common/FakeNetwork.h"
#include "common/RecordingDialogs.h"
#include "designer/Drawer.h"

#include <QTemporaryDir>
#include <memory>

struct TMainFormHome
{
    QTemporaryDir Home;
    RecordingDialogs Dialogs;
    std::unique_ptr<FakeNetwork> Net;

    QString DataFolder() const { return Home.path() + "/data/Kestrune"; }

    // Points the per-user folders into the home and makes drawers slide at once.
    void Enter()
    {
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        Drawer::setSlideMilliseconds(0);
    }

    // A design-mode window (its window-state file named after "panelforge"), not yet shown.
    std::unique_ptr<TMainForm> Make()
    {
        Net = std::make_unique<FakeNetwork>();
        TMainForm::Options o;
        o.Dialogs = &Dialogs;
        o.Comms = Net->Comms.get();
        o.LinkTransport = &Net->Link;
        o.DataFolder = DataFolder();
        o.ImportPath = Home.path() + "/Downloads";
        o.DesktopFolder = Home.path() + "/Desktop";
        o.ExecutableBaseName = QStringLiteral("panelforge");
        return std::make_unique<TMainForm>(o);
    }
};
