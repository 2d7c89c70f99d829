#pragma once
// The "APP Library" drawer: the names of the library's APPs, sorted, rebuilt every time it
// opens, and again while it is open when another program changes the library file.
// Choosing a name closes the drawer first; the choice is reported once it has closed.

#include "designer/Drawer.h"

#include <functional>

class QFileSystemWatcher;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TLibrarySelector : public Drawer
{
    Q_OBJECT
public:
    explicit TLibrarySelector(QWidget* parent);

    // Supplies the APP names, in library order, when the drawer starts showing.
    std::function<QStringList()> AppNames;
    // The library file whose changes by other programs rebuild the open list.
    void WatchFile(const QString& path);

    QPushButton* CancelButton = nullptr;
    QListWidget* LibraryListBox = nullptr;

    void LibrarySelectorStartShowing();
    void LibrarySelectorCancelButtonClick();
    void LibraryListBoxItemClick(QListWidgetItem* item);

private:
    QFileSystemWatcher* FWatcher = nullptr;
    QString FWatchedFolder;

signals:
    void appChosen(const QString& name);
};
