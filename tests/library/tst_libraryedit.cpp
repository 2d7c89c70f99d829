/*
 * Checks that the splice edits of a library text, which remove or save one APP in place, give
 * exactly what the full reformat pass gives. randomLibrary builds random libraries and puts them
 * through ReformatXmlText. Only texts that IsPlainLayout accepts are used. For each name, the
 * splice result is compared with RemoveAppByReformat or SaveAppByReformat, and so is any
 * TLibraryError message. plainLayout pins down, case by case, which texts count as plain.
 */
#include "library/LibraryEdit.h"

#include <QRandomGenerator>
#include <QTest>
#include <QXmlStreamWriter>

namespace {

// Every name is tried against every random library. "Demo" is a prefix of "Demo2", "My Demo" holds
// a space, and "A&B" and "x\">" need escaping inside an attribute.
const QStringList Names = {QStringLiteral("Demo"), QStringLiteral("Demo2"), QStringLiteral("My Demo"),
                           QStringLiteral("A&B"), QStringLiteral("x\">"), QStringLiteral("Tank")};

// A random library, mostly shaped like the program's own, sometimes oddly: extra attributes,
// empty or text-only APPs, nested APPs, other elements, comments, no APPS, a bad IDCount.
QString randomLibrary(QRandomGenerator& rng)
{
    // chance(p) is true for p of the 100 values 0..99 that bounded(100) can give; chance(10), for
    // example, is true only for 0..9.
    const auto chance = [&](int percent) { return int(rng.bounded(100)) < percent; };
    QString s;
    QXmlStreamWriter w(&s);
    w.writeStartElement(QStringLiteral("PanelforgeDB"));
    if (chance(10)) w.writeAttribute(QStringLiteral("Before"), QStringLiteral("1"));
    // IDCount is left out 5% of the time; when written, it is the non-number "x" 3% of the time
    // and otherwise 0..49.
    if (!chance(5)) w.writeAttribute(QStringLiteral("IDCount"), chance(3) ? QStringLiteral("x") : QString::number(rng.bounded(50)));
    if (chance(10)) w.writeEmptyElement(QStringLiteral("Other"));
    if (chance(5)) w.writeComment(QStringLiteral(" note "));
    // Without APPS (5% of samples) the library holds no APP at all, so every name meets the case
    // where there is nothing to remove.
    const bool apps = !chance(5);
    if (apps) {
        w.writeStartElement(QStringLiteral("APPS"));
        if (chance(10)) w.writeAttribute(QStringLiteral("v"), QStringLiteral("2"));
        if (chance(3)) w.writeCharacters(QStringLiteral("text"));
        // Up to four children; each one may come out as a Note element instead of an APP.
        for (int n = int(rng.bounded(5)); n > 0; --n) {
            if (chance(8)) {
                w.writeEmptyElement(QStringLiteral("Note"));
                continue;
            }
            w.writeStartElement(QStringLiteral("APP"));
            w.writeAttribute(QStringLiteral("AppName"), Names[rng.bounded(Names.size())]);
            if (chance(8)) w.writeAttribute(QStringLiteral("Extra"), QStringLiteral("1"));
            // shape picks the body: 0..5 empty, 6..9 text only, 10..13 Settings with a nested APP
            // and then 0..2 Controls, 14..99 Settings with 0..2 Controls.
            const int shape = int(rng.bounded(100));
            if (shape < 6) {
                // empty
            } else if (shape < 10) {
                w.writeCharacters(QStringLiteral("t"));
            } else {
                w.writeEmptyElement(QStringLiteral("Settings"));
                if (shape < 14) {
                    // The nested APP draws its own name, so one name can sit at two depths of the
                    // same text.
                    w.writeStartElement(QStringLiteral("APP"));
                    w.writeAttribute(QStringLiteral("AppName"), Names[rng.bounded(Names.size())]);
                    w.writeEmptyElement(QStringLiteral("Settings"));
                    w.writeEndElement();
                }
                for (int c = int(rng.bounded(3)); c > 0; --c) {
                    w.writeStartElement(QStringLiteral("Control"));
                    w.writeAttribute(QStringLiteral("Type"), QStringLiteral("LED"));
                    w.writeCharacters(QStringLiteral("1"));
                    w.writeEndElement();
                }
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (chance(10)) w.writeEmptyElement(QStringLiteral("After"));
    w.writeEndElement();
    // Putting the writer's output through ReformatXmlText gives it the program's layout, so most
    // samples pass IsPlainLayout and reach the splice paths.
    return ReformatXmlText(s);
}

// A minimal Button control used as the content of every save.
TControlRec button()
{
    TControlRec r;
    r.CompType = otButton;
    r.Text = QStringLiteral("B");
    return r;
}

} // namespace

class TestLibraryEdit : public QObject
{
    Q_OBJECT
private slots:
    void plainLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        // Plain means CRLF line ends, two-space indent, and an element with text kept on one line.
        QTest::newRow("own layout") << "<a x=\"1\">\r\n  <b/>\r\n  <c>t</c>\r\n</a>\r\n" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("comment") << "<a>\r\n  <!-- c -->\r\n</a>\r\n" << false;
        QTest::newRow("declaration") << "<?xml version=\"1.0\"?>\r\n<a/>\r\n" << false;
        QTest::newRow("mixed") << "<a>t<b/></a>\r\n" << false;
        QTest::newRow("LF only") << "<a>\n</a>\n" << false;
        QTest::newRow("text line") << "<a>\r\nt\r\n</a>\r\n" << false;
    }
    void plainLayout()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainLayout(text), plain);
    }

    void splicesMatchTheFullPass()
    {
        // A fixed seed gives the same 600 samples, and so the same counts below, on every run.
        QRandomGenerator rng(20261212);
        int removals = 0, saves = 0, declined = 0;
        for (int i = 0; i < 600; ++i) {
            const QString text = randomLibrary(rng);
            if (!IsPlainLayout(text)) continue;
            for (const QString& name : Names) {
                QString spliced;
                // A false return means the splice declined the case; it is counted but not
                // compared.
                if (RemoveAppBySplice(text, name, spliced)) {
                    ++removals;
                    QCOMPARE(spliced, RemoveAppByReformat(text, name));
                    QVERIFY(IsPlainLayout(spliced));
                } else {
                    ++declined;
                }

                QString viaSplice, viaPass, spliceError, passError;
                bool spliceTook = false;
                try {
                    // A thrown TLibraryError still counts as the splice having taken the case, so
                    // its message is compared with the pass's message.
                    spliceTook = SaveAppBySplice(text, name, TDesignSettings{}, {button()}, viaSplice);
                } catch (const TLibraryError& e) {
                    spliceTook = true;
                    spliceError = e.message();
                }
                try {
                    viaPass = SaveAppByReformat(text, name, TDesignSettings{}, {button()});
                } catch (const TLibraryError& e) {
                    passError = e.message();
                }
                // When the splice declines a save, nothing is compared for that name.
                if (!spliceTook) continue;
                ++saves;
                QCOMPARE(spliceError, passError);
                QCOMPARE(viaSplice, viaPass);
                // Layout is checked only on success, since a throw leaves viaSplice empty.
                if (spliceError.isEmpty()) QVERIFY(IsPlainLayout(viaSplice));
            }
        }
        // The program's own shapes must take the splice; odd ones may fall back.
        QVERIFY2(removals > 10 * declined, qPrintable(QStringLiteral("%1 %2").arg(removals).arg(declined)));
        // At most 600 × 6 = 3600 saves are tried; more than 1000 must take the splice.
        QVERIFY(saves > 1000);
    }
};

QTEST_GUILESS_MAIN(TestLibraryEdit)
#include "tst_libraryedit.moc"
