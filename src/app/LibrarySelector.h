#pragma once
// The "APP Library" drawer: the names of the library's APPs, sorted, rebuilt every time it
// opens. Choosing a name closes the drawer first; the choice is reported once it has closed.

#include "designer/Drawer.h"

#include <functional>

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

    QPushButton* CancelButton = nullptr;
    QListWidget* LibraryListBox = nullptr;

    void LibrarySelectorStartShowing();
    void LibrarySelectorCancelButtonClick();
    void LibraryListBoxItemClick(QListWidgetItem* item);

signals:
    void appChosen(const QString& name);
};
