// The open design's settings as the library and the saved workspace carry them, loading an APP
// into the window, and the workspace kept between runs.

#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "core/WindowState.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "library/Library.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDoubleSpinBox>
#include <QLineEdit>

TDesignSettings TMainForm::CurrentSettings() const
{
    TDesignSettings s;
    s.DesktopColor = DesktopColor();
    s.AppPosX = x();
    s.AppPosY = y();
    s.AppWidth = width();
    s.AppHeight = height() - HeaderHeight;
    s.DesktopOrientation = FSettings->DesktopOrientation->currentIndex();
    s.TargetSerial = FSettings->TargetDeviceSerialNumber->text();
    s.TargetNetBios = FSettings->TargetDeviceNetbiosName->text();
    s.UpdateInterval = FSettings->UpdateInterval->value();
    return s;
}

void TMainForm::ApplySetting(TSettingKey key, const TDesignSettings& v)
{
    switch (key) {
    case TSettingKey::DesktopColor: SetDesktopColor(v.DesktopColor); break;
    case TSettingKey::TargetSerial: FSettings->TargetDeviceSerialNumber->setText(v.TargetSerial); break;
    case TSettingKey::TargetNetBios: FSettings->TargetDeviceNetbiosName->setText(v.TargetNetBios); break;
    case TSettingKey::AppPosY: move(x(), v.AppPosY); break;
    case TSettingKey::AppPosX: move(v.AppPosX, y()); break;
    case TSettingKey::AppHeight: resize(width(), v.AppHeight + HeaderHeight); break;
    case TSettingKey::AppWidth: resize(v.AppWidth, height()); break;
    case TSettingKey::UpdateInterval: FSettings->UpdateInterval->setValue(v.UpdateInterval); break;
    case TSettingKey::DesktopOrientation:
        FSettings->DesktopOrientation->setCurrentIndex(
            v.DesktopOrientation >= 0 && v.DesktopOrientation < FSettings->DesktopOrientation->count()
                ? v.DesktopOrientation
                : -1);
        break;
    }
}

void TMainForm::LoadApp(const QString& name)
{
    TDesignUndo::THold freshHistory(FDesigner->Undo()); // a loaded APP starts its own history
    TMainFormSink sink(*this);
    const QString message = FLibraryFile->LoadAppFromLibrary(name, sink);
    if (!message.isEmpty()) {
        FDialogs->showMessage(message);
        return;
    }
    FState.AppModified = false;
    KeepOnScreen(); // the APP may have been designed on another screen
    UpdateTargetIPAddrDeviceDisplay();
}

void TMainForm::SaveWindowState()
{
    TWindowStateHeader h;
    h.AppModified = FState.AppModified;
    h.DesktopColor = DesktopColor();
    h.AppName = FSettings->CurrentAppName->text();
    h.TargetSerial = FSettings->TargetDeviceSerialNumber->text();
    h.TargetNetBios = FSettings->TargetDeviceNetbiosName->text();
    h.UpdateInterval = float(FSettings->UpdateInterval->value());
    h.DesktopOrientation = FSettings->DesktopOrientation->currentIndex();
    h.Top = y();
    h.Left = x();
    h.Height = height();
    h.Width = width();
    if (!FStateStore->store(FStateBlock, WriteWindowState(h, CaptureDesignControls())))
        qWarning("Panelforge: the window state could not be written");
}

// Reads the workspace back. A bad or cut stream applies what came before the fault and keeps
// the unsaved flag set by the re-created controls.
void TMainForm::RestoreWindowState()
{
    const TWindowStateRead r = ReadWindowState(FStateStore->load(FStateBlock));
    if (r.status == TWindowStateRead::Empty || r.status == TWindowStateRead::BadMagic) return;
    const TWindowStateHeader& h = r.header;
    if (r.hasField(wsDesktopColor)) SetDesktopColor(h.DesktopColor);
    if (r.hasField(wsAppName)) FSettings->CurrentAppName->setText(h.AppName);
    if (r.hasField(wsTargetSerial)) FSettings->TargetDeviceSerialNumber->setText(h.TargetSerial);
    if (r.hasField(wsTargetNetBios)) FSettings->TargetDeviceNetbiosName->setText(h.TargetNetBios);
    if (r.hasField(wsUpdateInterval)) FSettings->UpdateInterval->setValue(h.UpdateInterval);
    if (r.hasField(wsOrientation))
        FSettings->DesktopOrientation->setCurrentIndex(
            h.DesktopOrientation >= 0 && h.DesktopOrientation < 3 ? h.DesktopOrientation : -1);
    if (r.hasField(wsTop)) move(x(), h.Top);
    if (r.hasField(wsLeft)) move(h.Left, y());
    if (r.hasField(wsHeight)) resize(width(), h.Height);
    if (r.hasField(wsWidth)) resize(h.Width, height());
    KeepOnScreen();
    for (const TControlRec& rec : r.records)
        if (rec.CompType != otNone) CreateControl(rec);
    if (r.status == TWindowStateRead::Complete) FState.AppModified = h.AppModified;
    update();
}

// A window placed for a screen that is not there now (an unplugged monitor, an APP designed
// elsewhere) would come back where nobody can reach it: bring its title bar onto the primary
// screen. A window bigger than the screen it is on (another screen, another scale) would hide
// its toolbar and edges: shrink it to the screen's free area and place it inside.
void TMainForm::KeepOnScreen()
{
    const QScreen* screen = QGuiApplication::screenAt(pos() + QPoint(20, 10));
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        move(screen->availableGeometry().topLeft());
    }
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size(); // title bar and borders, if any yet
    const QSize room = area.size() - frame;
    if (width() <= room.width() && height() <= room.height()) return;
    resize(qMin(width(), room.width()), qMin(height(), room.height()));
    const QRect f = frameGeometry();
    move(qBound(area.left(), f.left(), area.right() + 1 - f.width()),
         qBound(area.top(), f.top(), area.bottom() + 1 - f.height()));
}
