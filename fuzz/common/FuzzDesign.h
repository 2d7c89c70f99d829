#pragma once
// A design as the main window keeps one, without the window: the state, the desktop, the
// design list and the control factory that fills it. Needs a QApplication. An entry point
// keeps one for the whole process and never destroys it: at exit Qt's own statics may already
// be gone, and the controls' destructors need them.

#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"

struct TFuzzDesign
{
    TAppState state;
    TDesktop desktop;
    TDesignControls controls;
    TControlFactory factory{state, &desktop, controls};
};

inline TFuzzDesign& ProcessFuzzDesign()
{
    static TFuzzDesign* design = new TFuzzDesign;
    return *design;
}
