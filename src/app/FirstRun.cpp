#include "app/FirstRun.h"

#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "core/WindowState.h"
#include "library/DemoLibrary.h"

bool OpenDemoOnFirstRun(TMainForm& form, bool librarySeeded)
{
    if (!librarySeeded || form.StandAlone()) return false;
    if (!form.StateStore().load(form.WindowStateBlock()).isEmpty()) return false;
    // As the Load button opens it, so that saving it again replaces it without a question.
    form.Flows().OpenAppFromLibrary(QString::fromLatin1(DemoAppName));
    return true;
}
