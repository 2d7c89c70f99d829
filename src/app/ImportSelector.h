#pragma once
// The "APP File Import" drawer: the ".ADF" files of the import folder, listed by name (upper
// case, no extension) every time it opens.
//
// Public API
//   TImportSelector (Drawer "APP File Import", 250 wide, right side)
//     SetImportPath(path)            the folder looked in; also shown as "Path : <path>".
//     ImportPath()
//     ImportSelectorStartShowing()   lists the folder (runs when the drawer starts showing).
//                                    A missing folder is reported by the general error report
//                                    and the list keeps what it held. No file: one disabled item
//                                    `No ".ADF" files found !!` and the list disabled.
//     ImportSelectorCancelButtonClick()  closes the drawer, nothing else.
//     ImportListBoxItemClick(item)   closes the drawer and emits importFileChosen with the full
//                                    path of the file as found in the folder (its own letter case,
//                                    so a case-sensitive file system opens the right file).
//     ImportConfirmText              the question the main window asks before it imports.
//   signal: importFileChosen(path)   the main window closes the settings page, confirms and
//                                    imports (InitializeSettings, RemoveAllControls, ImportApp).

#include "designer/Drawer.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

inline constexpr char ImportConfirmText[] = "Current APP not yet Saved!\n\r\n\rContinue ?";

class TImportSelector : public Drawer
{
    Q_OBJECT
public:
    static constexpr int ItemHeight = 48;
    static constexpr int FileNameRole = Qt::UserRole + 1;

    explicit TImportSelector(QWidget* parent);

    void SetImportPath(const QString& path);
    QString ImportPath() const { return FImportPath; }

    QPushButton* CancelButton = nullptr;
    QLabel* ImportPathDisplay = nullptr;
    QListWidget* ImportListBox = nullptr;

    void ImportSelectorStartShowing();
    void ImportSelectorCancelButtonClick();
    void ImportListBoxItemClick(QListWidgetItem* item);

signals:
    void importFileChosen(const QString& path);

private:
    QString FImportPath;
};
