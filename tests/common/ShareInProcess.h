#pragma once
// Tests link the web library itself: their windows get its share service directly rather
// than from the share module beside the program.

#include "app/ShareModule.h"
#include "web/WebShare.h"

namespace {
[[maybe_unused]] const bool ShareInProcess = (SetShareServiceMaker(&PanelforgeNewShareService), true);
}
