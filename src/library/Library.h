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
//   OpenLibrary(ahead)        the same, taking a read made by another TLibrary of the folder
//                             (lastRead()) while the file is still the one it read.
//   CreateEmptyLibrary()      writes the empty library when there is no file yet, and takes
//                             the file's text.
//   ReadLibrary()             takes the file's text without writing anything: false (and the
//                             empty library as the text) when there is no file; throws
//                             TLibraryError when it cannot be read. For tools that must leave
//                             an unreadable file exactly where it is.
//   Refresh()                 reads the file again when another program changed it since this
//                             object last read or wrote it (true then). A file that cannot be
//                             read now leaves the text as it was. AppNames, LoadAppFromLibrary
//                             and AppElementText refresh first.
//   AppNames()                every APP element's first attribute, in document order.
//   LoadAppFromLibrary(name, sink)  feeds the first APP of that name to the sink. Returns the
//                             message to show: "" when loaded, else name + " not found !".
//                             Throws TLibraryError on a conversion error; what the sink got
//                             before it stays applied.
//   SaveAppToLibrary(name, settings, controls, replace)  replaces the APP of that name (or adds
//                             it) as the last APP, numbering its controls with IDCount + 1. One
//                             write: either the whole change reaches the file or none of it
//                             does. With replace false an APP of that name in the file is kept
//                             and nothing is written. Returns Added, Replaced or Kept.
//   RemoveAppFromLibrary(name) removes the first APP whose start tag is
//                             `<APP AppName="name">` (name escaped as the file holds it); an
//                             absent name still rewrites the file in formatted form.
//   AppElementText(name)      that APP element (as last saved) reformatted to stand at column 0;
//                             empty when the name is not found. The content of a .ADF file.
//   LockWaitMs                how long a change waits for another program's change to end.
//
// Other programs (a second window, the command-line verbs) change the same file. Every change
// is therefore made to the file as it is now: under a QLockFile beside it
// ("PanelforgeDB.xml.lock"; one left by a program that died is taken over), the file is read
// again unless it is the one this object last read or wrote, the change is applied to that
// text and the result written. An old copy is never written back. A lock held longer than
// LockWaitMs fails the change with a message naming the holder.
//
// A change to a library in the program's own layout splices lines (LibraryEdit.h); any other
// text takes one full reformatting pass. Both give the same bytes.
//
// Every write goes through WriteFileWhole (core/FileWrite.h). Failures throw TLibraryError
// with the system's reason, for the general error report, and leave the file as it was.

#include "library/LibraryFormat.h"

#include <QDateTime>
#include <functional>

// Writes bytes to path whole or not at all (WriteFileWhole); throws TLibraryError with its
// message on any failure, and the old file then stays.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
QByteArray ReadWholeFile(const QString& path); // throws TLibraryError

// A write cut short by a kill or a power cut can leave its temporary file beside the file it
// was to replace: "PanelforgeDB.xml" or a window-state file's name ("~" + executable base
// name + "_Panelforge" ... ".data") + TemporaryWriteSuffix + six letters. Removes exactly such
// regular files directly in folder that were last written before sessionStart and that no
// running writer holds (never a folder, a link or any other name, so never a file of the
// user's such as "PanelforgeDB.xml.backup"), and returns their names.
QStringList RemoveInterruptedWrites(const QString& folder, const QString& executableBaseName,
                                    const QDateTime& sessionStart);

inline constexpr char LibraryFileName[] = "PanelforgeDB.xml";

class TLibrary
{
public:
    enum TSaved { Added, Replaced, Kept };
    static inline int LockWaitMs = 5000;

    explicit TLibrary(const QString& folder = QString());

    QString folder() const { return FFolder; }
    QString path() const;
    const QString& text() const { return FText; }

    QString OpenLibrary();
    void CreateEmptyLibrary();
    bool ReadLibrary();
    bool Refresh() const;
    QStringList AppNames() const;
    QString LoadAppFromLibrary(const QString& name, TAppSink& sink) const;
    TSaved SaveAppToLibrary(const QString& name, const TDesignSettings& settings,
                            const QList<TControlRec>& controls, bool replace = true);
    void RemoveAppFromLibrary(const QString& name);
    QString AppElementText(const QString& name) const;

    static QString EmptyLibraryText();

    // What identifies one version of the file: a write replaces the file, so the inode changes.
    struct TStamp
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        bool operator==(const TStamp&) const = default;
    };

    // What reading the file gave. Another TLibrary of the folder may take it rather than read
    // the file again: start-up reads the library on another thread, ahead of the window.
    struct TRead
    {
        QString Text;
        bool Plain = true;
        TStamp Stamp;
    };
    TRead lastRead() const { return {FText, FPlain, FStamp}; }
    // OpenLibrary, taking `ahead` as this library's read while the file is still the one it was
    // read from (the test Refresh makes); otherwise reading it as OpenLibrary does.
    QString OpenLibrary(const TRead& ahead);

private:
    // Applies edit to the file's current text under the lock. edit returns false when there is
    // nothing to write; else out and outPlain are the new text and its layout.
    using TEdit = std::function<bool(const QString& text, bool plain, QString& out, bool& outPlain)>;
    void change(const TEdit& edit);
    void readFile() const; // throws TLibraryError

    QString FFolder;
    mutable QString FText;
    mutable bool FPlain = true; // FText is in the plain layout that line splicing handles
    mutable TStamp FStamp;      // the file FText came from
};
