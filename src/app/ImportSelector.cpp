/*
 * Drawer listing the import folder's files: SetImportPath sets the folder, each start of showing
 * lists it again, and a click on an enabled item closes the drawer and emits the chosen file's
 * full path. Listing and clicks run inside RunGuarded.
 */
#include "app/ImportSelector.h"

#include "app/ErrorReport.h"
#include "library/AppFiles.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TImportSelector::TImportSelector(QWidget* parent)
    : Drawer(QStringLiteral("APP File Import"), 250, Drawer::RightSide, parent)
{
    setObjectName(QStringLiteral("ImportSelector"));
    CancelButton =
        addHeaderButton(QStringLiteral("Cancel"), QStringLiteral("ImportSelectorCancelButton"));
    CancelButton->setProperty("cancelStyle", true);

    ImportPathDisplay = new QLabel(QStringLiteral("Path : "), this);
    ImportPathDisplay->setObjectName(QStringLiteral("ImportPathDisplay"));
    ImportPathDisplay->setTextFormat(Qt::PlainText);
    ImportPathDisplay->setWordWrap(true);
    QFont pathFont = ImportPathDisplay->font();
    pathFont.setPointSize(14);
    ImportPathDisplay->setFont(pathFont);
    body()->addWidget(ImportPathDisplay);

    ImportListBox = new QListWidget(this);
    ImportListBox->setObjectName(QStringLiteral("ImportListBox"));
    // Sorting orders the items by their shown text, not by the order in which ListImportFiles
    // returns them.
    ImportListBox->setSortingEnabled(true);
    QFont itemFont = ImportListBox->font();
    itemFont.setPointSize(14);
    ImportListBox->setFont(itemFont);
    ImportListBox->setStyleSheet(
        QStringLiteral("QListWidget::item { height: 48px; margin: 10px 5px 0 5px; }"));
    body()->addWidget(ImportListBox, 1);

    connect(this, &Drawer::startsShowing, this,
            [this] { RunGuarded([this] { ImportSelectorStartShowing(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { ImportSelectorCancelButtonClick(); });
    connect(ImportListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        RunGuarded([this, item] { ImportListBoxItemClick(item); });
    });
}

void TImportSelector::SetImportPath(const QString& path)
{
    FImportPath = path;
    // Native separators are used only in the label; FImportPath keeps the path as given.
    ImportPathDisplay->setText(QStringLiteral("Path : ") + QDir::toNativeSeparators(path));
}

void TImportSelector::ImportSelectorStartShowing()
{
    // Listed first: a missing folder throws here and the list keeps its previous items.
    const QList<TImportFile> files = ListImportFiles(FImportPath);
    ImportListBox->clear();
    if (files.isEmpty()) {
        // An empty folder gives one item that cannot be selected and a disabled list, so clicks do
        // nothing.
        auto* item = new QListWidgetItem(QString::fromLatin1(NoImportFilesText), ImportListBox);
        item->setFlags(Qt::NoItemFlags);
        item->setSizeHint(QSize(0, ItemHeight));
        ImportListBox->setEnabled(false);
        return;
    }
    ImportListBox->setEnabled(true);
    for (const TImportFile& f : files) {
        auto* item = new QListWidgetItem(f.item, ImportListBox);
        // The item shows f.item, while FileNameRole keeps the file's own name, which is used to
        // build the path.
        item->setData(FileNameRole, f.fileName);
        item->setSizeHint(QSize(0, ItemHeight));
    }
}

void TImportSelector::ImportSelectorCancelButtonClick()
{
    close();
}

void TImportSelector::ImportListBoxItemClick(QListWidgetItem* item)
{
    // Rejects the placeholder, a disabled list and any item without a file name before anything
    // closes.
    if (!item || !(item->flags() & Qt::ItemIsEnabled) || !ImportListBox->isEnabled()) return;
    const QString fileName = item->data(FileNameRole).toString();
    if (fileName.isEmpty()) return;
    close();
    // The path joins the import folder and the stored file name, emitted after the drawer has
    // closed.
    emit importFileChosen(QDir(FImportPath).filePath(fileName));
}
