// Times save, load and remove in a large library against the raw cost, in the same run, of
// writing the library's bytes through a temporary file and reading them back.
//
// bench_library [apps=1000] [controls=20] [rounds=7]   prints one line per operation:
// the median time in milliseconds, the raw median and their ratio.

#include "library/Library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct TCountingSink : TAppSink
{
    int controls = 0;
    void setAppName(const QString&) override {}
    void applySetting(TSettingKey, const TDesignSettings&) override {}
    void addControl(const TControlRec&) override { ++controls; }
};

QList<TControlRec> controlsOfApp(int count)
{
    QList<TControlRec> c;
    for (int i = 0; i < count; ++i) {
        TControlRec r;
        r.CompType = quint8(otButton + i % 8);
        r.X = float(2 + 10 * (i % 40));
        r.Y = float(2 + 10 * i);
        r.width = 130;
        r.height = 50;
        r.Text = QStringLiteral("Control %1").arg(i);
        r.VarID = 'U';
        r.VarNum = quint8(i);
        c << r;
    }
    return c;
}

double medianMs(int rounds, const std::function<void(int)>& op)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        op(i);
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int apps = argc > 1 ? atoi(argv[1]) : 1000;
    const int controls = argc > 2 ? atoi(argv[2]) : 20;
    const int rounds = argc > 3 ? atoi(argv[3]) : 7;

    QTemporaryDir tmp;
    const QList<TControlRec> recs = controlsOfApp(controls);

    // Build the library in one pass, then open it as the program would.
    QString body;
    {
        QXmlStreamWriter w(&body);
        w.setAutoFormatting(true);
        w.writeStartElement(QStringLiteral("PanelforgeDB"));
        w.writeAttribute(QStringLiteral("IDCount"), QString::number(apps));
        w.writeStartElement(QStringLiteral("APPS"));
        for (int a = 0; a < apps; ++a)
            WriteAppElement(w, QStringLiteral("App%1").arg(a), TDesignSettings{}, recs, a + 1);
        w.writeEndElement();
        w.writeEndElement();
    }
    TLibrary lib(tmp.path());
    WriteFileAtomically(lib.path(), EncodeLibraryBytes(ReformatXmlText(body)));
    QElapsedTimer openTimer;
    openTimer.start();
    lib.OpenLibrary();
    const double openMs = double(openTimer.nsecsElapsed()) / 1e6;
    const QByteArray bytes = EncodeLibraryBytes(lib.text());

    const QString rawPath = tmp.path() + QStringLiteral("/raw.xml");
    const double raw = medianMs(rounds, [&](int) {
        WriteFileAtomically(rawPath, bytes);
        if (ReadWholeFile(rawPath).size() != bytes.size()) std::abort();
    });
    // Re-saving an APP from the middle: it is removed there and appended at the end.
    const double save = medianMs(rounds, [&](int i) {
        lib.SaveAppToLibrary(QStringLiteral("App%1").arg(apps / 2 + i), TDesignSettings{}, recs);
    });
    const double load = medianMs(rounds, [&](int i) {
        TCountingSink sink;
        lib.LoadAppFromLibrary(QStringLiteral("App%1").arg(apps / 3 + i), sink);
        if (sink.controls != controls) std::abort();
    });
    const double remove = medianMs(rounds, [&](int i) {
        lib.RemoveAppFromLibrary(QStringLiteral("App%1").arg(apps / 4 + i));
    });

    std::printf("library: %d APPs x %d controls, %lld bytes; open %.1f ms\n", apps, controls,
                static_cast<long long>(bytes.size()), openMs);
    std::printf("%-8s %10s %10s %8s\n", "op", "median ms", "raw ms", "ratio");
    for (const auto& [name, ms] : {std::pair{"save", save}, {"load", load}, {"remove", remove}})
        std::printf("%-8s %10.1f %10.1f %8.2f\n", name, ms, raw, ms / raw);
    return 0;
}
