#pragma once
// The program's icon: the PNG sizes of dist/icons, built into the program as a Qt resource so
// the window shows it wherever the program runs from, installed or not.
//
// DetailsIcon: the play-mode options button's "details" icon, three dots one above the other,
// drawn at whatever size and pixel ratio the button asks for. A drawing rather than a glyph:
// a large font size of its own would cost the first frame a font of its own.

#include <QColor>
#include <QIcon>

QIcon PanelforgeIcon();
inline constexpr int PanelforgeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QIcon DetailsIcon(const QColor& colour);
