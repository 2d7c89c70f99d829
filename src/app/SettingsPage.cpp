/*
 * Builds the Settings drawer as a column of framed groups (Design, Communications, Current APP,
 * APP Library, About, Exit APP) and ties each input to a TSettingsFields, both ways. The small
 * helpers in the anonymous namespace make a group, append captions and buttons to its vertical
 * layout, and then set tooltips by looking up each input's position in that layout. The
 * constructor builds every widget, sets the tooltips once all rows exist, and then calls Follow,
 * which copies the fields into the inputs and connects each input to its field and back. Clicks on
 * the target panel and on the buttons are only reported; other code decides what they do.
 */
#include "app/SettingsPage.h"

#include "app/SettingsFields.h"
#include "app/TargetDeviceSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Makes a styled, framed panel whose own vertical layout holds its rows, adds an optional centred
// title as the first row, and appends the panel to `into`. An empty title adds no label, so the
// panel's first row is its first input or button; SetRowTips depends on this.
QFrame* Group(const QString& title, const QString& name, QVBoxLayout* into, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(8, 6, 8, 8);
    col->setSpacing(4);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, panel);
        t->setTextFormat(Qt::PlainText);
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("color: #3458c8; font-size: 14pt; font-weight: bold;"));
        col->addWidget(t);
    }
    into->addWidget(panel);
    return panel;
}

// Only valid for frames made by Group: the static_cast assumes that the group's layout is the
// QVBoxLayout created there.
QVBoxLayout* Rows(QFrame* group) { return static_cast<QVBoxLayout*>(group->layout()); }

// Word wrap lets long captions, such as the shortcut one, break over lines within the fixed drawer
// width instead of widening it.
QLabel* Caption(const QString& text, QFrame* group)
{
    auto* l = new QLabel(text, group);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    Rows(group)->addWidget(l);
    return l;
}

// `primary` picks one of two fixed button styles; the non-primary style is used for New, Delete
// and Exit APP.
QPushButton* Button(const QString& text, const QString& name, bool primary, QFrame* group)
{
    auto* b = new QPushButton(text, group);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(primary
                         ? QStringLiteral("QPushButton { background: #2a62c0; color: white; border: none;"
                                          " border-radius: 4px; font-weight: bold; }")
                         : QStringLiteral("QPushButton { background: #c0392b; color: white; border: none;"
                                          " border-radius: 4px; font-weight: bold; }"));
    Rows(group)->addWidget(b);
    return b;
}

// The caption goes in first, so it sits in the row just before the button, where SetRowTips looks
// for it.
QPushButton* CaptionedButton(const QString& caption, const QString& text, const QString& name,
                             bool primary, QFrame* group)
{
    Caption(caption, group);
    return Button(text, name, primary, group);
}

// What each row does, with its key where it has one; the row's caption and its input both say it.
void SetRowTips(TSettingsPage& p)
{
    // Adds the platform's own text for a standard shortcut, in parentheses, to the end of a tip.
    auto key = [](QKeySequence::StandardKey k) {
        return QStringLiteral(" (") + QKeySequence(k).toString(QKeySequence::NativeText) + u')';
    };
    // Every widget here must already have been created and added to its group's layout, because
    // the loop reads each widget's parent layout.
    const QList<std::pair<QWidget*, QString>> tips = {
        {p.GridSize, QStringLiteral("Spacing in pixels of the grid that controls snap to when moved, resized or nudged with the arrow keys")},
        {p.DesktopColorBoxFrame, QStringLiteral("Colour of the desktop; click to choose it (shown once Done is pressed)")},
        {p.DesktopOrientation, QStringLiteral("Screen orientations the APP allows when it runs")},
        {p.TargetDevicePanel, QStringLiteral("The Vexlo unit the APP talks to; click to choose it")},
        {p.UpdateInterval, QStringLiteral("How often, in seconds, the values of all bound variables are read back from the unit")},
        {p.CurrentAppName, QStringLiteral("Name the APP is saved under in the library")},
        {p.SaveAppButton, QStringLiteral("Save the current APP to the library under its name") + key(QKeySequence::Save)},
        {p.CreateShortcutButton, QStringLiteral("Make a desktop shortcut that starts an APP of the library on its own")},
        {p.LoadAppButton, QStringLiteral("Open an APP of the library for editing") + key(QKeySequence::Open)},
        {p.ExportAppButton, QStringLiteral("Write an APP of the library to an .ADF file in Downloads")
                                + QStringLiteral(" (") + QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText) + u')'},
        {p.ImportAppButton, QStringLiteral("Open an .ADF file from Downloads as the current APP")},
        {p.NewAppButton, QStringLiteral("Start a new, empty APP") + key(QKeySequence::New)},
        {p.DeleteAppButton, QStringLiteral("Remove an APP from the library")},
        {p.AboutButton, QStringLiteral("Version and information about Panelforge")},
        {p.ExitApplicationButton, QStringLiteral("Stop the APP and close the program")},
    };
    // Example: GridSize is row 2 of DesignPanel (title 0, caption 1), so the "Grid Size" caption
    // at row 1 gets the same tip. AboutButton is row 0 of an untitled group, so `at` is 0 and no
    // caption is looked for. The qobject_cast skips a previous row that is not a label.
    for (const auto& [widget, tip] : tips) {
        widget->setToolTip(tip);
        // The caption above the input sits just before it in its group's layout.
        QLayout* rows = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr;
        const int at = rows ? rows->indexOf(widget) : -1;
        if (at > 0)
            if (auto* caption = qobject_cast<QLabel*>(rows->itemAt(at - 1)->widget()))
                caption->setToolTip(tip);
    }
}

} // namespace

// Builds each group in display order and leaves every row's value to Follow, so none of the
// defaults set here are what the user sees.
TSettingsPage::TSettingsPage(TSettingsFields& fields, QWidget* parent)
    : Drawer(QStringLiteral("Settings"), 320, Drawer::RightSide, parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    SettingsDoneButton = addHeaderButton(QStringLiteral("Done"), QStringLiteral("SettingsDoneButton"));
    // The groups are parented to the widget that holds body(), and their panels are added to
    // body(), so they scroll and size with the drawer's content.
    QWidget* content = body()->parentWidget();
    QVBoxLayout* col = body();

    DesignPanel = Group(QStringLiteral("Design"), QStringLiteral("DesignPanel"), col, content);
    Caption(QStringLiteral("Grid Size"), DesignPanel);
    GridSize = new QSpinBox(DesignPanel);
    GridSize->setObjectName(QStringLiteral("GridSize"));
    // The spin box uses the same bounds as TSettingsFields, so any value the user can enter is one
    // the field keeps unchanged.
    GridSize->setRange(TSettingsFields::MinGridSize, TSettingsFields::MaxGridSize);
    Rows(DesignPanel)->addWidget(GridSize);
    Caption(QStringLiteral("Desktop Colour"), DesignPanel);
    // Starts empty. SetDesktopColorBox later puts the designer's colour box into the single-column
    // layout made here; the 4-pixel margins leave a band of the frame's background around it.
    auto* colourFrame = new QFrame(DesignPanel);
    colourFrame->setObjectName(QStringLiteral("DesktopColorBoxFrame"));
    colourFrame->setStyleSheet(QStringLiteral("#DesktopColorBoxFrame { background: #c8c8c8; }"));
    colourFrame->setFixedHeight(40);
    auto* frameRow = new QVBoxLayout(colourFrame);
    frameRow->setContentsMargins(4, 4, 4, 4);
    DesktopColorBoxFrame = colourFrame;
    Rows(DesignPanel)->addWidget(colourFrame);
    Caption(QStringLiteral("Desktop Orientation"), DesignPanel);
    DesktopOrientation = new QComboBox(DesignPanel);
    DesktopOrientation->setObjectName(QStringLiteral("DesktopOrientation"));
    DesktopOrientation->addItems({QStringLiteral("Both"), QStringLiteral("Portrait"),
                                  QStringLiteral("Landscape")});
    // Matches the combo box's font to the spin box above it, so the Design rows look the same.
    DesktopOrientation->setFont(GridSize->font());
    Rows(DesignPanel)->addWidget(DesktopOrientation);

    CommunicationsPanel = Group(QStringLiteral("Communications"),
                                QStringLiteral("CommunicationsPanel"), col, content);
    Caption(QStringLiteral("Target Device"), CommunicationsPanel);
    TargetDevicePanel = new QFrame(CommunicationsPanel);
    TargetDevicePanel->setObjectName(QStringLiteral("TargetDevicePanel"));
    TargetDevicePanel->setCursor(Qt::PointingHandCursor);
    TargetDevicePanel->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(TargetDevicePanel);
    grid->addWidget(new QLabel(QStringLiteral("Serial No"), TargetDevicePanel), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("NetBios"), TargetDevicePanel), 1, 0);
    TargetDeviceSerialNumber = new QLineEdit(TargetDevicePanel);
    TargetDeviceSerialNumber->setObjectName(QStringLiteral("TargetDeviceSerialNumber"));
    TargetDeviceNetbiosName = new QLineEdit(TargetDevicePanel);
    TargetDeviceNetbiosName->setObjectName(QStringLiteral("TargetDeviceNetbiosName"));
    for (QLineEdit* e : {TargetDeviceSerialNumber, TargetDeviceNetbiosName}) {
        // The serial and NetBIOS texts come only from the fields through Follow; the user changes
        // the target by clicking the panel, not by typing.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        // Greyed (disabled) fields must still pass the click to the panel.
        e->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    grid->addWidget(TargetDeviceSerialNumber, 0, 1);
    grid->addWidget(TargetDeviceNetbiosName, 1, 1);
    // eventFilter turns a mouse release on this panel into targetDevicePanelClicked. Because both
    // line edits pass mouse events through, a click anywhere on the panel counts.
    TargetDevicePanel->installEventFilter(this);
    Rows(CommunicationsPanel)->addWidget(TargetDevicePanel);
    Caption(QStringLiteral("VAR Readback Update Interval (Seconds)"), CommunicationsPanel);
    UpdateInterval = new QDoubleSpinBox(CommunicationsPanel);
    UpdateInterval->setObjectName(QStringLiteral("UpdateInterval"));
    // One decimal place and the field's range: with a step of 0.1, the arrows go 0.4, 0.5, … and
    // cannot go below 0.4.
    UpdateInterval->setDecimals(TSettingsFields::UpdateIntervalDecimals);
    UpdateInterval->setRange(TSettingsFields::MinUpdateInterval, TSettingsFields::MaxUpdateInterval);
    UpdateInterval->setSingleStep(0.1);
    Rows(CommunicationsPanel)->addWidget(UpdateInterval);
    SendWritesAtOnce = new QCheckBox(QStringLiteral("Send writes at once"), CommunicationsPanel);
    SendWritesAtOnce->setObjectName(QStringLiteral("SendWritesAtOnce"));
    SendWritesAtOnce->setToolTip(QStringLiteral(
        "Send a pressed, toggled or dragged value the moment it changes when nothing is waiting "
        "for an answer, instead of on the next 20 ms tick. A setting of this program, not of the APP."));
    Rows(CommunicationsPanel)->addWidget(SendWritesAtOnce);

    CurrentAppPanel =
        Group(QStringLiteral("Current APP"), QStringLiteral("CurrentAppPanel"), col, content);
    Caption(QStringLiteral("Current APP Name"), CurrentAppPanel);
    CurrentAppName = new QLineEdit(CurrentAppPanel);
    CurrentAppName->setObjectName(QStringLiteral("CurrentAppName"));
    Rows(CurrentAppPanel)->addWidget(CurrentAppName);
    SaveAppButton = CaptionedButton(QStringLiteral("Save Current APP to the Library"),
                                    QStringLiteral("Save"), QStringLiteral("SaveAppButton"), true,
                                    CurrentAppPanel);

    AppLibraryPanel =
        Group(QStringLiteral("APP Library"), QStringLiteral("AppLibraryPanel"), col, content);
    CreateShortcutButton =
        CaptionedButton(QStringLiteral("Create Shortcut for an APP on the Desktop /Home-screen"),
                        QStringLiteral("Create Shortcut"), QStringLiteral("CreateShortcutButton"),
                        true, AppLibraryPanel);
    LoadAppButton = CaptionedButton(QStringLiteral("Load an APP from the Library"),
                                    QStringLiteral("Load"), QLatin1String(LoadAppButtonName), true,
                                    AppLibraryPanel);
    ExportAppButton =
        CaptionedButton(QStringLiteral("Export an APP from Library to External Storage"),
                        QStringLiteral("Export"), QLatin1String(ExportAppButtonName), true,
                        AppLibraryPanel);
    ImportAppButton = CaptionedButton(QStringLiteral("Import an APP from External Storage"),
                                      QStringLiteral("Import"), QStringLiteral("ImportAppButton"),
                                      true, AppLibraryPanel);
    NewAppButton = CaptionedButton(QStringLiteral("Start a New APP"), QStringLiteral("New"),
                                   QStringLiteral("NewAppButton"), false, AppLibraryPanel);
    DeleteAppButton = CaptionedButton(QStringLiteral("Delete an APP from the Library"),
                                      QStringLiteral("Delete"), QStringLiteral("DeleteAppButton"),
                                      false, AppLibraryPanel);

    AboutPanel = Group(QString(), QStringLiteral("AboutPanel"), col, content);
    AboutButton = Button(QStringLiteral("About"), QStringLiteral("AboutButton"), true, AboutPanel);

    ExitApplicationPanel = Group(QString(), QStringLiteral("ExitApplicationPanel"), col, content);
    ExitApplicationButton = Button(QStringLiteral("Exit APP"),
                                   QStringLiteral("ExitApplicationButton"), false,
                                   ExitApplicationPanel);
    // Follow then sets the groups' visibility from StandAlone, so this hidden state lasts only
    // until the end of the constructor.
    ExitApplicationPanel->hide();
    // Must run after every row has been added, because the tips are found through each widget's
    // position in its group's layout.
    SetRowTips(*this);
    // Enter only drops focus. The name has already reached the field through textChanged on each
    // keystroke.
    connect(CurrentAppName, &QLineEdit::returnPressed, CurrentAppName, &QWidget::clearFocus);
    // Last, so that every input Follow sets and connects already exists.
    Follow(fields);
}

// Each input shows its field and writes the user's edits back; a field set meanwhile (by
// the window, or by an edit through another input) is shown at once.
void TSettingsPage::Follow(TSettingsFields& f)
{
    // The inputs are filled before any connection is made, so loading the current values writes
    // nothing back into the fields.
    GridSize->setValue(f.GridSize());
    DesktopOrientation->setCurrentIndex(f.DesktopOrientation());
    TargetDeviceSerialNumber->setText(f.TargetSerial());
    TargetDeviceNetbiosName->setText(f.TargetNetbios());
    ShowTargetDeviceFields(TargetDeviceSerialNumber, TargetDeviceNetbiosName, f.TargetAddress());
    UpdateInterval->setValue(f.UpdateInterval());
    SendWritesAtOnce->setChecked(f.SendWritesAtOnce());
    CurrentAppName->setText(f.AppName());
    ShowGroupsFor(f.StandAlone());

    // Each pair is a loop, from input to field to input. It stops because QSpinBox, QComboBox,
    // QDoubleSpinBox and QCheckBox emit nothing when set to the value they already have, so an
    // edit comes back as a no-op.
    connect(GridSize, &QSpinBox::valueChanged, &f, &TSettingsFields::SetGridSize);
    connect(&f, &TSettingsFields::gridSizeChanged, GridSize, &QSpinBox::setValue);
    connect(DesktopOrientation, &QComboBox::currentIndexChanged, &f, &TSettingsFields::SetDesktopOrientation);
    connect(&f, &TSettingsFields::desktopOrientationChanged, DesktopOrientation, &QComboBox::setCurrentIndex);
    // A field change from the window reaches the read-only line edits here. Their textChanged then
    // hands the same text back to the setter.
    connect(TargetDeviceSerialNumber, &QLineEdit::textChanged, &f, &TSettingsFields::SetTargetSerial);
    connect(&f, &TSettingsFields::targetSerialChanged, TargetDeviceSerialNumber, &QLineEdit::setText);
    connect(TargetDeviceNetbiosName, &QLineEdit::textChanged, &f, &TSettingsFields::SetTargetNetbios);
    connect(&f, &TSettingsFields::targetNetbiosChanged, TargetDeviceNetbiosName, &QLineEdit::setText);
    // Only the address changes how the target fields are shown, so the serial and NetBIOS texts
    // are left as they are.
    connect(&f, &TSettingsFields::targetAddressChanged, this, [this](const QString& address) {
        ShowTargetDeviceFields(TargetDeviceSerialNumber, TargetDeviceNetbiosName, address);
    });
    connect(UpdateInterval, &QDoubleSpinBox::valueChanged, &f, &TSettingsFields::SetUpdateInterval);
    connect(&f, &TSettingsFields::updateIntervalChanged, UpdateInterval, &QDoubleSpinBox::setValue);
    connect(SendWritesAtOnce, &QCheckBox::toggled, &f, &TSettingsFields::SetSendWritesAtOnce);
    connect(&f, &TSettingsFields::sendWritesAtOnceChanged, SendWritesAtOnce, &QCheckBox::setChecked);
    // Each keystroke sets AppName, so the window always has the name as typed, even before Enter
    // is pressed.
    connect(CurrentAppName, &QLineEdit::textChanged, &f, &TSettingsFields::SetAppName);
    connect(&f, &TSettingsFields::appNameChanged, CurrentAppName, [this](const QString& name) {
        // Setting the same text would still move the cursor of the line being edited.
        if (CurrentAppName->text() != name) CurrentAppName->setText(name);
    });
    // Lets the window switch the mode while the drawer exists; the groups are hidden or shown at
    // once.
    connect(&f, &TSettingsFields::standAloneChanged, this, &TSettingsPage::ShowGroupsFor);
}

// Reparents the box into the frame's layout. The frame already has the Design tip from SetRowTips,
// so the box gets the same text on hover.
void TSettingsPage::SetDesktopColorBox(QWidget* box)
{
    box->setParent(DesktopColorBoxFrame);
    box->setToolTip(DesktopColorBoxFrame->toolTip());
    DesktopColorBoxFrame->layout()->addWidget(box);
    box->show(); // kept hidden by the window until now
}

// Communications and About are never touched here, so they show in both modes.
void TSettingsPage::ShowGroupsFor(bool standAlone)
{
    DesignPanel->setVisible(!standAlone);
    AppLibraryPanel->setVisible(!standAlone);
    CurrentAppPanel->setVisible(!standAlone);
    ExitApplicationPanel->setVisible(standAlone);
}

// Consumes only mouse releases on the target panel, so a press-drag-release on it also counts as a
// click. Every other event, including those of any other object this drawer filters, goes on to
// Drawer.
bool TSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        watched == TargetDevicePanel) {
        emit targetDevicePanelClicked();
        return true;
    }
    return Drawer::eventFilter(watched, event);
}
