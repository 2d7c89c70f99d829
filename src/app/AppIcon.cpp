#include "app/AppIcon.h"

QIcon PanelforgeIcon()
{
    QIcon icon;
    for (int size : PanelforgeIconSizes)
        icon.addFile(QStringLiteral(":/icons/panelforge-%1.png").arg(size), QSize(size, size));
    return icon;
}
