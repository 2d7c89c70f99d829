// Renders the graph's curve as our rasteriser draws it beside Qt's own line drawing (the
// way it was drawn before), for looking at: a wave, steep steps, a curve with breaks, the
// window's 128 points on 78 x 70 and the same at a device pixel ratio of 2. Each sheet holds
// Qt's picture on the left and ours on the right, in device pixels enlarged 4 times (2 times
// at ratio 2).
//
//   curve_pictures <folder>

#include "controls/FMXGraph.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QString Series(int count, const std::function<int(int)>& value)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(value(i)));
    return text;
}

QImage Paint(TFMXGraph& graph, qreal ratio, bool byQt)
{
    TFMXGraph::CurveByQt = byQt;
    QImage image(QSize(int(graph.Width()) + 8, int(graph.Height()) + 8) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(4, 4);
    QStyleOptionGraphicsItem option;
    graph.paint(&painter, &option, nullptr);
    painter.end();
    TFMXGraph::CurveByQt = false;
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    struct TCase
    {
        const char* name;
        QString series;
        int points;
        float w, h;
        qreal ratio;
    };
    const TCase cases[] = {
        {"wave", Series(32, [](int i) { return 128 + int(100 * std::sin(i / 4.0)); }), 32, 100, 100, 1},
        {"steps", Series(32, [](int i) { return (i / 4) % 2 ? 250 : 5; }), 32, 100, 100, 1},
        {"breaks", Series(32, [](int i) { return i % 7 == 3 ? 300 : 60 + 5 * i; }), 32, 100, 100, 1},
        {"dense", Series(128, [](int i) { return 128 + int(90 * std::sin(i / 7.0) + 20 * std::sin(i * 1.3)); }), 128, 78, 70, 1},
        {"dense-ratio2", Series(128, [](int i) { return 128 + int(90 * std::sin(i / 7.0) + 20 * std::sin(i * 1.3)); }), 128, 78, 70, 2},
    };
    for (const TCase& c : cases) {
        TFMXGraph graph;
        graph.resize(c.w, c.h);
        graph.SetXAxisFreq(8);
        graph.SetYAxisFreq(32);
        graph.SetXAxisPoints(float(c.points));
        graph.SetYAxisMaximum(255);
        graph.SetBackgroundColor(0xFFFFFFFF);
        graph.SetOutlineColor(0xFF000000);
        graph.SetMarkerColor(0xFF000000);
        graph.SetActive(true);
        graph.SetGraphData(c.series);
        // Device pixels side by side, whatever the ratio they were painted at.
        QImage qt = Paint(graph, c.ratio, true);
        QImage ours = Paint(graph, c.ratio, false);
        qt.setDevicePixelRatio(1);
        ours.setDevicePixelRatio(1);
        QImage sheet(qt.width() * 2 + 4, qt.height(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::gray);
        QPainter p(&sheet);
        p.drawImage(0, 0, qt);
        p.drawImage(qt.width() + 4, 0, ours);
        p.end();
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        sheet.scaled(sheet.size() * (c.ratio > 1 ? 2 : 4), Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path);
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
