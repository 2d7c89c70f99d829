#pragma once
// THistoryWiring: the window's part of the history, kept out of the main window's own file.
// It owns the writer thread and the recorder on the play runtime, adds the "Record history"
// switch to the settings page and the "History" button beside Traffic, opens the History
// drawer with Ctrl+H, and shows the writer's notices (paused, buffering, a damaged file set
// aside) in a line at the foot of the window and in the Traffic view. Play is never held up.

#include "app/HistoryPage.h"
#include "designer/Drawer.h"
#include "history/HistorySettings.h"

#include <QObject>
#include <QPointer>
#include <memory>

class IDialogs;
class QCheckBox;
class QLabel;
class QWidget;
class THistoryPage;
class THistoryRecorder;
class THistoryWriter;
class TPlayRuntime;

class THistoryWiring : public QObject
{
public:
    THistoryWiring(QWidget& window, TPlayRuntime& runtime, const QString& dataFolder, IDialogs& dialogs);
    ~THistoryWiring() override;
    // The "Record history" switch and the "History" button, as rows of the settings page's
    // panel (when the page is built).
    void AddSwitchTo(QWidget* panel);

    // The History drawer, built when first needed (this builds it).
    THistoryPage* page() const { return FPage.get(); }
    THistoryWriter* writer() const { return FWriter.get(); }
    THistoryRecorder* recorder() const { return FRecorder.get(); }
    QLabel* notice() const { return FNotice; }
    void setRecording(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState(int state, const QString& text);
    void placeNotice();
    void designChanged();

    QWidget& FWindow;
    TPlayRuntime& FRuntime;
    IDialogs& FDialogs;
    QString FDataFolder;
    THistorySettings FSettings;
    std::unique_ptr<THistoryWriter> FWriter;
    std::unique_ptr<THistoryRecorder> FRecorder;
    TLazyDrawer<THistoryPage> FPage;
    // What the drawer shows, kept for when it is built.
    QString FAppName;
    QList<THistoryPage::TCaption> FCaptions;
    QString FNoticeText;
    QLabel* FNotice = nullptr;
    QCheckBox* FSwitch = nullptr;
};
