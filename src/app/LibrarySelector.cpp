/*
 * Shows the library's APP names in a right-side drawer with a Cancel button. Each time the drawer
 * starts showing, the list is rebuilt from AppNames and sorted. While the drawer is open, changes
 * in the library's folder rebuild it again, through a watcher that WatchFile creates. Clicking a
 * name closes the drawer and reports the choice as appChosen from the event loop. Each handler
 * runs through RunGuarded.
 */
#include "app/LibrarySelector.h"

#include "app/ErrorReport.h"

#include <QCollator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TLibrarySelector::TLibrarySelector(QWidget* parent)
    : Drawer(QStringLiteral("APP Library"), 250, Drawer::RightSide, parent)
{
    setObjectName(QStringLiteral("LibrarySelector"));
    CancelButton = addHeaderButton(QStringLiteral("Cancel"), QStringLiteral("LibrarySelectorCancelButton"));
    CancelButton->setProperty("cancelStyle", true);
    LibraryListBox = new QListWidget(this);
    LibraryListBox->setObjectName(QStringLiteral("LibraryListBox"));
    LibraryListBox->setStyleSheet(QStringLiteral(
        "QListWidget { font-size: 14pt; }"
        "QListWidget::item { padding-left: 5px; padding-right: 5px; border-bottom: 1px solid #dddddd; }"));
    body()->addWidget(LibraryListBox, 1);
    scrollArea()->setWidgetResizable(true);

    connect(this, &Drawer::startsShowing, this,
            [this] { RunGuarded([this] { LibrarySelectorStartShowing(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { LibrarySelectorCancelButtonClick(); });
    connect(LibraryListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { RunGuarded([this, item] { LibraryListBoxItemClick(item); }); });
}

void TLibrarySelector::LibrarySelectorStartShowing()
{
    // The folder may only have been made after the watch was asked for.
    if (FWatcher && FWatcher->directories().isEmpty() && QFileInfo(FWatchedFolder).isDir())
        FWatcher->addPath(FWatchedFolder);
    LibraryListBox->clear();
    // With no AppNames supplier set, the list stays empty.
    QStringList names = AppNames ? AppNames() : QStringList();
    QCollator collator;
    // Numeric mode puts "App2" before "App10". The stable sort keeps library order for names the
    // collator counts equal, such as ones that differ only in case.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    for (const QString& n : names) {
        auto* item = new QListWidgetItem(n, LibraryListBox);
        // Rows are a fixed 48 pixels high; a width of 0 leaves the width to the list.
        item->setSizeHint(QSize(0, 48));
    }
}

void TLibrarySelector::WatchFile(const QString& path)
{
    // The folder is watched: a write replaces the file by a rename, which ends a watch on the
    // file itself.
    FWatchedFolder = QFileInfo(path).absolutePath();
    if (!FWatcher) {
        // The watcher is made once. The folder is added to it on the next showing, and only while
        // it watches no folder yet.
        FWatcher = new QFileSystemWatcher(this);
        connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            // Changes while the drawer is closed are skipped; the next opening rebuilds the list
            // anyway.
            if (isOpen()) RunGuarded([this] { LibrarySelectorStartShowing(); });
        });
    }
}

void TLibrarySelector::LibrarySelectorCancelButtonClick() { close(); }

void TLibrarySelector::LibraryListBoxItemClick(QListWidgetItem* item)
{
    if (!item) return;
    const QString name = item->text();
    close();
    // The chosen action runs once the drawer has gone, from the event loop.
    QTimer::singleShot(0, this, [this, name] { RunGuarded([this, name] { emit appChosen(name); }); });
}
