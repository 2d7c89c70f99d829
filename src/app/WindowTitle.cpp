/*
 * Builds the main window's title from the APP's name and the mode, and applies it again whenever
 * the name or the design's modified state changes.
 */
#include "app/WindowTitle.h"

#include "app/MainForm.h"
#include "app/SettingsFields.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"


QString DesignWindowTitle(const QString& appName, bool standAlone)
{
    // "[*]" in a name would be taken for the placeholder; doubled it shows as itself.
    QString name = appName;
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (standAlone)
        return name.isEmpty() ? QStringLiteral("Panelforge") : name;
    // In design mode "Tank Demo" gives "Tank Demo[*] - Panelforge", and Qt shows "*" at the
    // placeholder only while the window is marked modified.
    return (name.isEmpty() ? QStringLiteral("Untitled") : name) + QStringLiteral("[*] - Panelforge");
}

void FollowWindowTitle(TMainForm& form)
{
    auto update = [&form] {
        form.setWindowTitle(DesignWindowTitle(form.Fields().AppName(), form.StandAlone()));
        form.setWindowModified(!form.StandAlone() && form.State().AppModified);
    };
    QObject::connect(&form.Fields(), &TSettingsFields::appNameChanged, &form, update);
    QObject::connect(&form.Designer().Undo(), &TDesignUndo::modifiedChanged, &form, update);
    // Applied once now, because the connections fire only on later changes.
    update();
}
