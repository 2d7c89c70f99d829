#pragma once
// The library file: PanelforgeDB.xml in the data folder, and the operations on it.
//
// Public API (class TLibrary; one object per library file, used on one thread)
//   TLibrary(folder)          folder defaults to DataFolder() (data folder + "/Kestrune").
//   path()                    LibraryPath: folder + "/PanelforgeDB.xml".
//   text()                    LibraryText: the formatted text (CR LF lines) the library holds.
//   OpenLibrary()             creates the folder, then creates an empty library or reads the
//                             file. A file that cannot be read is never destroyed: it is renamed
//                             beside the new empty library, and the returned text says where
//                             (show it once); otherwise the result is empty.
//   CreateEmptyLibrary()      writes the empty library and takes it as the text.
//   ReadLibrary()             takes the file's text without writing anything: false (and the
//                             empty library as the text) when there is no file; throws
//                             TLibraryError when it cannot be read. For tools that must leave
//                             an unreadable file exactly where it is.
//   AppNames()                every APP element's first attribute, in document order.
//   LoadAppFromLibrary(name, sink)  feeds the first APP of that name to the sink. Returns the
//                             message to show: "" when loaded, else name + " not found !".
//                             Throws TLibraryError on a conversion error; what the sink got
//                             before it stays applied.
//   SaveAppToLibrary(name, settings, controls)  replaces the APP of that name (or adds it) as
//                             the last APP, numbering its controls with IDCount + 1. One write:
//                             either the whole change reaches the file or none of it does.
//   RemoveAppFromLibrary(name) removes the first APP whose start tag is
//                             `<APP AppName="name">` (name escaped as the file holds it); an
//                             absent name still rewrites the file in formatted form.
//   AppElementText(name)      that APP element (as last saved) reformatted to stand at column 0;
//                             empty when the name is not found. The content of a .ADF file.
//   Rewrite()                 writes the current text to the file again.
//   setWriter(fn)             replaces the file writer (tests inject failing writers).
//
// A change to a library in the program's own layout splices lines (LibraryEdit.h); any other
// text takes one full reformatting pass. Both give the same bytes.
//
// Every write goes to a temporary file in the same folder that replaces the library only once
// complete (WriteFileAtomically). Failures throw TLibraryError for the general error report and
// leave both the file and text() as they were.

#include "library/LibraryFormat.h"

#include <QIODevice>
#include <functional>

// Writes bytes to path through a temporary file that is renamed over the old file only when
// everything was written. `write` does the writing into the open temporary file (a test can
// make it fail part way). Throws TLibraryError on any failure; the old file then stays.
using TWriteFn = std::function<qint64(QIODevice& device, const QByteArray& bytes)>;
void WriteFileAtomically(const QString& path, const QByteArray& bytes, const TWriteFn& write = {});
QByteArray ReadWholeFile(const QString& path); // throws TLibraryError

// A write cut short by a kill or a power cut can leave its temporary file beside the file it
// was to replace: "PanelforgeDB.xml." or a window-state file's name ("~" + executable base
// name + "_Panelforge" ... ".data") + "." and six letters. Removes exactly such regular files
// directly in folder (never a folder, a link or any other name) and returns their names.
QStringList RemoveInterruptedWrites(const QString& folder, const QString& executableBaseName);

inline constexpr char LibraryFileName[] = "PanelforgeDB.xml";

class TLibrary
{
public:
    using TWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

    explicit TLibrary(const QString& folder = QString());

    QString folder() const { return FFolder; }
    QString path() const;
    const QString& text() const { return FText; }

    QString OpenLibrary();
    void CreateEmptyLibrary();
    bool ReadLibrary();
    QStringList AppNames() const;
    QString LoadAppFromLibrary(const QString& name, TAppSink& sink) const;
    void SaveAppToLibrary(const QString& name, const TDesignSettings& settings,
                          const QList<TControlRec>& controls);
    void RemoveAppFromLibrary(const QString& name);
    QString AppElementText(const QString& name) const;
    void Rewrite();

    void setWriter(TWriter writer) { FWriter = std::move(writer); }

    static QString EmptyLibraryText();

private:
    void store(const QString& text, bool plain);

    QString FFolder;
    QString FText;
    bool FPlain = true; // FText is in the plain layout that line splicing handles
    TWriter FWriter;
};
