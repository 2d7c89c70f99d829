#pragma once
// The program's icon: the PNG sizes of dist/icons, built into the program as a Qt resource so
// the window shows it wherever the program runs from, installed or not.

#include <QIcon>

QIcon PanelforgeIcon();
inline constexpr int PanelforgeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
