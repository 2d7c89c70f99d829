#pragma once
// Changes to a library text made by splicing whole lines, for texts already in the library
// layout. A large library then costs one copy of its text per change instead of a full parse
// and rewrite. Each function gives exactly the text that reformatting the changed document
// would give, or declines (returns false) when the text has a shape it does not handle, and
// the caller takes the full reformatting pass instead.
//
// Public API
//   IsPlainLayout(text)   true when text is in the library layout with nothing but elements and
//                         text-only elements: every line, after its indentation, is "<X ...>",
//                         "<X .../>", "</X>" or "<X ...>text</X>"; no comment, processing
//                         instruction or declaration. The library's own files always are.
//   RemoveAppBySplice(text, name, out)   the removal of RemoveAppFromLibrary.
//   SaveAppBySplice(text, name, settings, controls, out)  removal, then the APP appended to
//                         the root's first APPS child and IDCount raised by one. Throws
//                         TLibraryError for a missing or bad IDCount and a missing APPS, as
//                         the full pass does.
// Both require IsPlainLayout(text); their output is plain again.
//
//   FindAppLines(text, name, begin, end)  the lines that removal and export take: from the
//                         line holding the first `<APP AppName="name">` (name escaped as the
//                         writer escapes it) to the end of the first line, from there on, that
//                         holds "</APP>", or to the end of the text.
//   RemoveAppByReformat, SaveAppByReformat   the same changes by one full reformatting pass,
//                         for any well-formed text.

#include "library/LibraryFormat.h"

bool IsPlainLayout(const QString& text);
bool RemoveAppBySplice(const QString& text, const QString& name, QString& out);
bool SaveAppBySplice(const QString& text, const QString& name, const TDesignSettings& settings,
                     const QList<TControlRec>& controls, QString& out);

bool FindAppLines(const QString& text, const QString& name, qsizetype& begin, qsizetype& end);
QString RemoveAppByReformat(const QString& text, const QString& name);
QString SaveAppByReformat(const QString& text, const QString& name, const TDesignSettings& settings,
                          const QList<TControlRec>& controls);
