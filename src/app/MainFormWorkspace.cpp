// The open design's settings as the library and the saved workspace carry them, loading an APP
// into the window, and the workspace kept between runs.

#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "app/SettingsFields.h"
#include "core/WindowState.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "library/Library.h"
#include "library/PreloadedApp.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// A window coordinate or size read from a file, limited to what a window can have (Qt's
// largest widget size): 2147483647 + the header would overflow, and no screen shows more.
constexpr qint64 MaxWindowSide = QWIDGETSIZE_MAX;
int ScreenCoordinate(qint64 v) { return int(std::clamp(v, -MaxWindowSide, MaxWindowSide)); }
int ScreenSize(qint64 v) { return int(std::clamp(v, qint64(0), MaxWindowSide)); }

// Loading from the library: a refused value leaves its control (or setting) out and is told
// once, with every other refusal; the rest of the APP loads and plays.
class TLoadSink : public TMainFormSink
{
public:
    using TMainFormSink::TMainFormSink;
    QStringList refused;
    bool skipRefusedValue(const QString& message) override
    {
        refused << message;
        return true;
    }
};

QString RefusedValuesText(const QStringList& refused)
{
    constexpr int MaxShown = 10;
    QString text = QStringLiteral("Some values of this APP could not be used; what they belong to "
                                  "was left out:");
    for (int i = 0; i < refused.size() && i < MaxShown; ++i) text += QStringLiteral("\n\r") + refused[i];
    if (refused.size() > MaxShown)
        text += QStringLiteral("\n\r... and %1 more.").arg(refused.size() - MaxShown);
    return text;
}

} // namespace

TDesignSettings TMainForm::CurrentSettings() const
{
    TDesignSettings s;
    s.DesktopColor = DesktopColor();
    s.AppPosX = x();
    s.AppPosY = y();
    s.AppWidth = width();
    s.AppHeight = height() - HeaderHeight;
    s.DesktopOrientation = FFields->DesktopOrientation();
    s.TargetSerial = FFields->TargetSerial();
    s.TargetNetBios = FFields->TargetNetbios();
    s.UpdateInterval = FFields->UpdateInterval();
    return s;
}

void TMainForm::ApplySetting(TSettingKey key, const TDesignSettings& v)
{
    switch (key) {
    case TSettingKey::DesktopColor: SetDesktopColor(v.DesktopColor); break;
    case TSettingKey::TargetSerial: FFields->SetTargetSerial(v.TargetSerial); break;
    case TSettingKey::TargetNetBios: FFields->SetTargetNetbios(v.TargetNetBios); break;
    case TSettingKey::AppPosY: move(x(), ScreenCoordinate(v.AppPosY)); break;
    case TSettingKey::AppPosX: move(ScreenCoordinate(v.AppPosX), y()); break;
    case TSettingKey::AppHeight: resize(width(), ScreenSize(qint64(v.AppHeight) + HeaderHeight)); break;
    case TSettingKey::AppWidth: resize(ScreenSize(v.AppWidth), height()); break;
    case TSettingKey::UpdateInterval: FFields->SetUpdateInterval(v.UpdateInterval); break;
    case TSettingKey::DesktopOrientation: FFields->SetDesktopOrientation(v.DesktopOrientation); break;
    }
}

void TMainForm::LoadApp(const QString& name)
{
    TDesignUndo::THold freshHistory(FDesigner->Undo()); // a loaded APP starts its own history
    TLoadSink sink(*this);
    QString message;
    try {
        // What start-up read ahead serves once, if the library still holds what it read.
        const TPreloadedApp* preloaded = FPreloadedApp ? std::exchange(FPreloadedApp, nullptr)() : nullptr;
        if (preloaded && preloaded->Serves(name, *FLibraryFile))
            message = preloaded->ReplayInto(sink);
        else
            message = FLibraryFile->LoadAppFromLibrary(name, sink);
    } catch (const TLibraryError& e) {
        // Not reachable for a library this program read (it is well-formed by then); but
        // nothing in a library may end the program, stand-alone play included.
        message = e.message();
    }
    if (!message.isEmpty()) {
        FDialogs->showMessage(message);
        return;
    }
    // What was left out is not in the design: saving it now would change the library.
    FState.AppModified = !sink.refused.isEmpty();
    if (!sink.refused.isEmpty()) FDialogs->showMessage(RefusedValuesText(sink.refused));
    KeepOnScreen(); // the APP may have been designed on another screen
    UpdateTargetIPAddrDeviceDisplay();
}

void TMainForm::SaveWindowState()
{
    TWindowStateHeader h;
    h.AppModified = FState.AppModified;
    h.DesktopColor = DesktopColor();
    h.AppName = FFields->AppName();
    h.TargetSerial = FFields->TargetSerial();
    h.TargetNetBios = FFields->TargetNetbios();
    h.UpdateInterval = float(FFields->UpdateInterval());
    h.DesktopOrientation = FFields->DesktopOrientation();
    h.Top = y();
    h.Left = x();
    h.Height = height();
    h.Width = width();
    QString why;
    if (!FStateStore->store(FStateBlock, WriteWindowState(h, CaptureDesignControls()), &why))
        qWarning().noquote() << "Panelforge: the window state was not saved:" << why;
}

// Reads the workspace back. A bad or cut stream applies what came before the fault and keeps
// the unsaved flag set by the re-created controls.
void TMainForm::RestoreWindowState()
{
    const TWindowStateRead r = ReadWindowState(FStateStore->load(FStateBlock));
    if (r.status == TWindowStateRead::Empty || r.status == TWindowStateRead::BadMagic) return;
    const TWindowStateHeader& h = r.header;
    if (r.hasField(wsDesktopColor)) SetDesktopColor(h.DesktopColor);
    if (r.hasField(wsAppName)) FFields->SetAppName(h.AppName);
    if (r.hasField(wsTargetSerial)) FFields->SetTargetSerial(h.TargetSerial);
    if (r.hasField(wsTargetNetBios)) FFields->SetTargetNetbios(h.TargetNetBios);
    if (r.hasField(wsUpdateInterval)) FFields->SetUpdateInterval(h.UpdateInterval);
    if (r.hasField(wsOrientation)) FFields->SetDesktopOrientation(h.DesktopOrientation);
    if (r.hasField(wsTop)) move(x(), ScreenCoordinate(h.Top));
    if (r.hasField(wsLeft)) move(ScreenCoordinate(h.Left), y());
    if (r.hasField(wsHeight)) resize(width(), ScreenSize(h.Height));
    if (r.hasField(wsWidth)) resize(ScreenSize(h.Width), height());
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
