/*
 * Adds, replaces and removes one APP in the text of a library, in two ways. The splice functions
 * change only that APP's lines, the root's first line and the APPS lines, and keep every other
 * character as it was. When the text lacks the line layout they expect, they return false and
 * leave out as it was; IsPlainLayout tests the whole text for that layout. The reformat functions
 * cut the APP's lines loosely and let ReformatXmlText rewrite the whole document, with hooks that
 * raise IDCount and write the APP at the end of APPS. Both saves raise IDCount and put the APP
 * last in APPS.
 */
#include "library/LibraryEdit.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString CRLF = QStringLiteral("\r\n");

qsizetype startOfLine(const QString& t, qsizetype pos)
{
    // Searching back from pos - 1 makes a pos that already starts a line return itself: in
    // "ab\r\ncd", pos 4 and pos 5 both give 4.
    return pos <= 0 ? 0 : t.lastIndexOf(u'\n', pos - 1) + 1;
}

// Index just past the line end of the line holding pos (the text always ends with CR LF).
qsizetype endOfLine(const QString& t, qsizetype pos)
{
    const qsizetype nl = t.indexOf(u'\n', pos);
    // With no later line feed the text end is returned, so the last line still ends at the text
    // end.
    return nl < 0 ? t.size() : nl + 1;
}

bool spaces(const QString& t, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (t[i] != u' ') return false;
    return true;
}

bool isAppStartAt(const QString& t, qsizetype k)
{
    // k points at "<APP"; the next character must end the name, so "<APPS" is not an APP start,
    // and neither is a match at the very end of the text.
    if (k + 4 >= t.size()) return false;
    const QChar c = t[k + 4];
    return c == u' ' || c == u'>' || c == u'/';
}

// A line (without its line end) that holds one start tag and nothing else.
bool isLoneStartTag(QStringView line)
{
    // Exactly one '<', not an end tag and not self-closing: "<APPS>" qualifies, "<Name>x</Name>"
    // and "<APPS/>" do not.
    return line.startsWith(u'<') && !line.startsWith(u"</") && line.endsWith(u'>')
        && !line.endsWith(u"/>") && line.count(u'<') == 1;
}

QString indented(const QString& lines, int by)
{
    // Every line gets the padding, including a last line without a line end; empty input stays
    // empty.
    const QString pad(by, u' ');
    QString out;
    out.reserve(lines.size() + lines.size() / 8);
    qsizetype from = 0;
    while (from < lines.size()) {
        const qsizetype end = endOfLine(lines, from);
        out += pad;
        out += QStringView(lines).sliced(from, end - from);
        from = end;
    }
    return out;
}

// Each save raises the root's IDCount by one and numbers its controls with the new value.
qint64 raiseIdCount(QXmlStreamAttributes& attrs)
{
    for (QXmlStreamAttribute& a : attrs) {
        if (a.qualifiedName() != u"IDCount") continue;
        // IDCount="41" becomes "42" and 42 is returned; the attribute is replaced where it stands,
        // so its place among the attributes is kept.
        const qint64 count = qint64(ParseInteger(a.value().toString())) + 1;
        a = QXmlStreamAttribute(QStringLiteral("IDCount"), QString::number(count));
        return count;
    }
    throw TLibraryError(QStringLiteral("The library has no IDCount."));
}

} // namespace

bool IsPlainLayout(const QString& text)
{
    // A plain text is a run of lines, each made of spaces and then either one tag, or a start tag,
    // text and one end tag such as <Name>x</Name>, ending in '>' and CR LF. An empty text, a line
    // of bare text, "<?" or "<!" anywhere (a declaration or comment), <A/><B/>, or a missing final
    // CR LF all fail.
    const qsizetype n = text.size();
    if (n == 0) return false;
    const QChar* d = text.constData();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && d[j] == u' ') ++j;
        if (j >= n || d[j] != u'<') return false;
        const qsizetype nl = text.indexOf(u'\n', j);
        // nl is -1 when no line feed follows, which nl < 2 also catches, so the text must end with
        // CR LF.
        if (nl < 2 || d[nl - 1] != u'\r') return false;
        const qsizetype last = nl - 2;
        if (last <= j || d[last] != u'>') return false;
        int tags = 0;
        for (qsizetype k = j; k <= last; ++k) {
            if (d[k] != u'<') continue;
            if (++tags > 2 || k == last) return false;
            const QChar c = d[k + 1];
            if (c == u'!' || c == u'?') return false;
            if (tags == 2 && c != u'/') return false;
        }
        // An end tag followed by a second tag, as in </A></B>, is not plain.
        if (tags == 2 && d[j + 1] == u'/') return false;
        i = nl + 1;
    }
    return true;
}

bool RemoveAppBySplice(const QString& text, const QString& name, QString& out)
{
    const QString tag = EscapedAppStartTag(name);
    const qsizetype at = text.indexOf(tag);
    // A name that is not there is no failure: the text comes back unchanged.
    if (at < 0) {
        out = text;
        return true;
    }
    // The start tag must fill its line, and the first "</APP>" after it must be its own end
    // tag, alone on a line at the same indentation: then the lines between are the element.
    const qsizetype begin = startOfLine(text, at);
    const qsizetype indent = at - begin;
    // At least two spaces of indent: the parent line above is looked for two spaces shallower.
    if (indent < 2 || !spaces(text, begin, at)) return false;
    if (QStringView(text).sliced(at + tag.size()).left(2) != CRLF) return false;
    const qsizetype close = text.indexOf(QStringLiteral("</APP>"), begin);
    if (close < 0) return false;
    const qsizetype closeBegin = startOfLine(text, close);
    if (close - closeBegin != indent || !spaces(text, closeBegin, close)
        || QStringView(text).sliced(close + 6).left(2) != CRLF)
        return false;
    // Another APP start before the end line means nesting, which this cut cannot handle.
    for (qsizetype k = text.indexOf(QStringLiteral("<APP"), at + tag.size()); k >= 0 && k < closeBegin;
         k = text.indexOf(QStringLiteral("<APP"), k + 4))
        if (isAppStartAt(text, k)) return false;
    // Six characters of "</APP>" plus CR LF, so end is the start of the line after the element.
    const qsizetype end = close + 8;

    // A parent left without children takes the empty-element form.
    const qsizetype prevBegin = startOfLine(text, begin - 1);
    // prev is the line above, without its CR LF; begin - 2 skips those two characters.
    const QStringView prev = QStringView(text).sliced(prevBegin, begin - 2 - prevBegin);
    const QString parentIndent(indent - 2, u' ');
    const bool prevIsParentStart = prev.startsWith(parentIndent)
        && isLoneStartTag(prev.sliced(parentIndent.size()));
    const bool nextIsParentEnd = QStringView(text).sliced(end).startsWith(parentIndent + QStringLiteral("</"));
    if (prevIsParentStart && nextIsParentEnd) {
        // begin - 3 is the '>' of the parent's start tag. "  <APPS>", one APP, then "  </APPS>"
        // become "  <APPS/>", and the parent's end line is dropped.
        out = text.left(begin - 3) + QStringLiteral("/>") + CRLF + text.mid(endOfLine(text, end));
        return true;
    }
    out = text.left(begin) + text.mid(end);
    return true;
}

bool SaveAppBySplice(const QString& text, const QString& name, const TDesignSettings& settings,
                     const QList<TControlRec>& controls, QString& out)
{
    QString t;
    // An APP of the same name is cut first, so a replaced APP moves to the end of APPS.
    if (!RemoveAppBySplice(text, name, t)) return false;

    // The root's start tag is the first line; IDCount is raised there.
    const qsizetype firstEnd = endOfLine(t, 0);
    const QStringView rootLine = QStringView(t).left(firstEnd - 2);
    // The first line must hold the root's start tag alone; if it holds no start tag, the loop
    // below meets no StartElement and false is returned.
    if (rootLine.count(u'<') != 1) return false;
    // The reader sees only the unclosed start tag, which is enough for its attributes; with
    // namespace processing off, prefixed names are kept as written.
    QXmlStreamReader r(rootLine.toString());
    r.setNamespaceProcessing(false);
    while (!r.atEnd() && r.tokenType() != QXmlStreamReader::StartElement) r.readNext();
    if (r.tokenType() != QXmlStreamReader::StartElement) return false;
    QXmlStreamAttributes attrs = r.attributes();
    const qint64 count = raiseIdCount(attrs);
    QString root;
    {
        QXmlStreamWriter w(&root);
        w.writeStartElement(r.qualifiedName().toString());
        w.writeAttributes(attrs);
        // Empty characters make the writer close the start tag with '>', and the element is never
        // ended. root thus holds the start tag alone, with IDCount raised and the attributes
        // written out again.
        w.writeCharacters(QString());
    }

    // The root's first child named APPS sits on a line indented by two spaces.
    qsizetype k = t.indexOf(QStringLiteral("\n  <APPS"));
    // k + 8 is the character just after "\n  <APPS", which must end the name, so a longer name
    // starting with APPS is skipped.
    while (k >= 0 && !(k + 8 < t.size() && (t[k + 8] == u' ' || t[k + 8] == u'>' || t[k + 8] == u'/')))
        k = t.indexOf(QStringLiteral("\n  <APPS"), k + 1);
    // A library without APPS throws instead of returning false, just as SaveAppByReformat does.
    if (rootLine.endsWith(u"/>") || k < 0)
        throw TLibraryError(QStringLiteral("The library has no APPS element."));
    const qsizetype appsBegin = k + 1;
    const qsizetype appsEnd = endOfLine(t, appsBegin);
    const QStringView appsLine = QStringView(t).sliced(appsBegin, appsEnd - 2 - appsBegin);
    if (appsLine.count(u'<') != 1) return false;

    QString element;
    {
        QXmlStreamWriter w(&element);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(2);
        // The APP is numbered with the raised count, written in two-space steps, then moved four
        // spaces in, two deeper than APPS.
        WriteAppElement(w, name, settings, controls, count);
    }
    const QString app = indented(FinishLayout(element), 4);

    // An empty "  <APPS/>" is opened to "  <APPS>", followed by the APP and a new "  </APPS>"
    // line.
    if (appsLine.endsWith(u"/>")) {
        out = root + CRLF;
        out.reserve(t.size() + app.size() + 64);
        out.append(QStringView(t).sliced(firstEnd, appsBegin - firstEnd));
        out.append(appsLine.chopped(2)).append(u'>').append(CRLF).append(app);
        out.append(QStringLiteral("  </APPS>")).append(CRLF).append(QStringView(t).sliced(appsEnd));
        return true;
    }
    // appsEnd - 1 is the APPS line's own line feed, so this finds the first end tag two spaces
    // deep after it. That tag must be "  </APPS>" with CR LF, or false is returned.
    const qsizetype appsClose = t.indexOf(QStringLiteral("\n  </"), appsEnd - 1);
    if (appsClose < 0 || QStringView(t).sliced(appsClose + 1).left(11) != QStringLiteral("  </APPS>\r\n"))
        return false;
    out = root + CRLF;
    out.reserve(t.size() + app.size() + 64);
    // The APP goes in just before the "  </APPS>" line, after every APP already there.
    out.append(QStringView(t).sliced(firstEnd, appsClose + 1 - firstEnd)).append(app);
    out.append(QStringView(t).sliced(appsClose + 1));
    return true;
}

bool FindAppLines(const QString& text, const QString& name, qsizetype& begin, qsizetype& end)
{
    const qsizetype at = text.indexOf(EscapedAppStartTag(name));
    if (at < 0) return false;
    // No layout is checked: the range runs from the start of the tag's line to the end of the line
    // of the first later "</APP>", or to the text end when there is none.
    begin = startOfLine(text, at);
    const qsizetype close = text.indexOf(QStringLiteral("</APP>"), begin);
    end = close < 0 ? text.size() : endOfLine(text, close);
    return true;
}

QString RemoveAppByReformat(const QString& text, const QString& name)
{
    // Emptied lines vanish in the reformatting, so they are simply cut.
    qsizetype begin = 0, end = 0;
    // A name that is not there still returns the whole text reformatted.
    if (!FindAppLines(text, name, begin, end)) return ReformatXmlText(text);
    return ReformatXmlText(text.left(begin) + text.mid(end));
}

QString SaveAppByReformat(const QString& text, const QString& name, const TDesignSettings& settings,
                          const QList<TControlRec>& controls)
{
    QString rest = text;
    qsizetype begin = 0, end = 0;
    if (FindAppLines(text, name, begin, end)) rest = text.left(begin) + text.mid(end);

    qint64 count = 0;
    TReformatHooks hooks;
    // The root's start tag comes before the end of APPS, so count is raised before the APP is
    // numbered; raiseIdCount throws from this hook when the root has no IDCount.
    hooks.rootStart = [&](QXmlStreamAttributes& attrs) { count = raiseIdCount(attrs); };
    hooks.appsEnd = [&](QXmlStreamWriter& w) { WriteAppElement(w, name, settings, controls, count); };
    const QString out = ReformatXmlText(rest, hooks);
    // appsSeen is checked after the rewrite, so a library without APPS fails and no text is
    // returned.
    if (!hooks.appsSeen) throw TLibraryError(QStringLiteral("The library has no APPS element."));
    return out;
}
