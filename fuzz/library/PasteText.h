#pragma once
// The paste entry point of the library format, shared by fuzz_library and its bounded run in
// the suite: text from the clipboard read as controls. It must never throw, must read all or
// nothing, and what it reads must copy and paste back to the same text.

#include "library/LibraryFormat.h"

#include <QByteArray>
#include <QString>

// False when a promise of ReadControlsText is broken for these clipboard bytes (UTF-8 text).
inline bool PasteTextHolds(const QByteArray& bytes)
{
    QList<TControlRec> read;
    read.append(TControlRec{}); // must be emptied on refusal
    if (!ReadControlsText(QString::fromUtf8(bytes), read)) return read.isEmpty();
    if (read.isEmpty() || read.size() > MaxControlsText) return false;
    for (const TControlRec& r : read)
        if (r.CompType == otNone || r.CompType >= CompTypeCount) return false;
    const QString copied = WriteControlsText(read);
    QList<TControlRec> again;
    return ReadControlsText(copied, again) && again.size() == read.size() && WriteControlsText(again) == copied;
}
