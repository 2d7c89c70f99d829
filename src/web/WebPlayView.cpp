/*
 * Ties a TPlayRuntime to a TWebServer: it renders the design, values and play state as compact
 * JSON for browsers, and turns browser commands into runtime writes. A connecting client gets a
 * "hello" with the whole design and every known value. After that, valuesChanged sends a "v" with
 * only the changed indices. A change of loss, or a stop, sends "state". A play start resends hello
 * to every client. Browser commands use the same runtime calls as the desktop, with the client's
 * who() as origin, so the runtime's signals report them like any other write.
 */
#include "web/WebPlayView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A value as the page reads it for the control's kind; null when none is known yet.
QJsonValue ValueOf(const TPlayControl& c, const TPlayValue& v)
{
    // Returning null makes ValueList drop the entry, so a browser only ever receives values that a
    // reply or a write has set.
    if (!v.Known) return QJsonValue();
    switch (c.kind()) {
    case otButton:
    case otToggleButton:
    case otLED:
        return v.State;
    case otTrackBar:
    case otLinearGauge:
        // JSON cannot hold NaN or infinity, so such a number is treated as no value and dropped.
        return std::isfinite(v.Number) ? QJsonValue(v.Number) : QJsonValue();
    case otTextBox:
    case otGraph:
        return v.Text;
    // Kinds with no value, labels among them, are never sent.
    default:
        return QJsonValue();
    }
}

QJsonArray ValueList(const TPlayRuntime& runtime, const QList<int>& indices)
{
    QJsonArray list;
    const auto& controls = runtime.controls();
    // Stale means "the last good value while the unit is lost"; a value written since play
    // started and not yet read back is not stale.
    const bool lost = runtime.commsLoss();
    for (const int i : indices) {
        // Indices outside the design are skipped rather than sent.
        if (i < 0 || i >= controls.size()) continue;
        const TPlayValue& v = runtime.value(i);
        const QJsonValue value = ValueOf(controls[i], v);
        if (value.isNull()) continue;
        // Each entry is [index, value, fresh]. While the unit is lost, a value whose Fresh is
        // false goes out as [3, 12.5, false]; when the unit is not lost, the third element is
        // always true.
        list.append(QJsonArray{i, value, v.Fresh || !lost});
    }
    return list;
}

// Short keys keep the hello small. "bound" lets the page tell controls that have a variable from
// those that do not.
QJsonObject ControlJson(const TPlayControl& c)
{
    const TControlRec& r = c.Rec;
    return QJsonObject{
        {QStringLiteral("i"), c.Index}, {QStringLiteral("k"), int(r.CompType)},
        {QStringLiteral("x"), r.X}, {QStringLiteral("y"), r.Y},
        {QStringLiteral("w"), r.width}, {QStringLiteral("h"), r.height},
        {QStringLiteral("rot"), r.Rotation},
        {QStringLiteral("bg"), qint64(r.BackgroundColor)}, {QStringLiteral("ol"), qint64(r.OutlineColor)},
        {QStringLiteral("mk"), qint64(r.MarkerColor)}, {QStringLiteral("tx"), qint64(r.TextColor)},
        {QStringLiteral("led"), qint64(r.LEDColor)},
        {QStringLiteral("text"), r.Text}, {QStringLiteral("fs"), r.FontSize},
        {QStringLiteral("min"), r.MinimumValue}, {QStringLiteral("max"), r.MaximumValue},
        {QStringLiteral("step"), r.Step},
        {QStringLiteral("fx"), r.FreqX}, {QStringLiteral("fy"), r.FreqY}, {QStringLiteral("pts"), r.Points},
        {QStringLiteral("bound"), c.bound()},
    };
}

} // namespace

// Built once, on first use, and shared by every hello.
const QStringList& TWebPlayView::LossText()
{
    static const QStringList text{QStringLiteral("COMMUNICATIONS ERROR !"), QStringLiteral("Attempting to re-connect.")};
    return text;
}

// Every index is collected in design order, so a hello carries every known value. "lost" is
// reported only while playing, so a stopped runtime never shows loss to a browser.
QByteArray TWebPlayView::HelloJson(const TPlayRuntime& runtime, TWebRole role)
{
    QJsonArray controls;
    QList<int> all;
    for (const TPlayControl& c : runtime.controls()) {
        controls.append(ControlJson(c));
        all << c.Index;
    }
    const TDesignSettings& s = runtime.settings();
    return Compact(QJsonObject{
        {QStringLiteral("t"), QStringLiteral("hello")},
        {QStringLiteral("role"), WebRoleName(role)},
        {QStringLiteral("app"), runtime.appName()},
        {QStringLiteral("w"), s.AppWidth}, {QStringLiteral("h"), s.AppHeight},
        {QStringLiteral("bg"), qint64(s.DesktopColor)},
        {QStringLiteral("playing"), runtime.isPlaying()},
        {QStringLiteral("lost"), runtime.isPlaying() && runtime.commsLoss()},
        {QStringLiteral("lossText"), QJsonArray::fromStringList(LossText())},
        {QStringLiteral("controls"), controls},
        {QStringLiteral("values"), ValueList(runtime, all)},
    });
}

QByteArray TWebPlayView::ValuesJson(const TPlayRuntime& runtime, const QList<int>& indices)
{
    return Compact(QJsonObject{{QStringLiteral("t"), QStringLiteral("v")},
                               {QStringLiteral("v"), ValueList(runtime, indices)}});
}

QByteArray TWebPlayView::StateJson(const TPlayRuntime& runtime)
{
    return Compact(QJsonObject{{QStringLiteral("t"), QStringLiteral("state")},
                               {QStringLiteral("playing"), runtime.isPlaying()},
                               {QStringLiteral("lost"), runtime.isPlaying() && runtime.commsLoss()}});
}

// The view keeps references to both objects, so both must outlive it.
TWebPlayView::TWebPlayView(TPlayRuntime& runtime, TWebServer& server, QObject* parent)
    : QObject(parent)
    , FRuntime(runtime)
    , FServer(server)
{
    // The client gets its hello before the connection is noted in the traffic view.
    connect(&server, &TWebServer::clientConnected, this, [this](int id) {
        FServer.send(id, HelloJson(FRuntime, FServer.role(id)));
        FRuntime.note(QStringLiteral("%1 connected (%2)").arg(FServer.who(id), WebRoleName(FServer.role(id))));
    });
    connect(&server, &TWebServer::clientDisconnected, this, [this](int, const QString& who) {
        FRuntime.note(QStringLiteral("%1 disconnected").arg(who));
    });
    connect(&server, &TWebServer::clientRefused, this,
            [this](int, const QString& who, const QString& reason, quint64 count) {
                // A refusal that has repeated carries its count: "who: reason (3)".
                FRuntime.note(count > 1 ? QStringLiteral("%1: %2 (%3)").arg(who, reason).arg(count)
                                        : QStringLiteral("%1: %2").arg(who, reason));
            });
    connect(&server, &TWebServer::clientMessage, this, &TWebPlayView::onMessage);

    connect(&runtime, &TPlayRuntime::valuesChanged, this, [this](const QList<int>& indices, const TPlayOrigin&) {
        // Building the JSON is skipped while no browser is connected.
        if (FServer.clientCount() > 0) FServer.broadcast(ValuesJson(FRuntime, indices));
    });
    // A loss change reaches every browser at once, as a "state" message.
    connect(&runtime, &TPlayRuntime::commsLossChanged, this, [this](bool) { FServer.broadcast(StateJson(FRuntime)); });
    // A new play may carry a new design: every browser draws it afresh.
    connect(&runtime, &TPlayRuntime::playStarted, this, &TWebPlayView::sendHelloToAll);
    connect(&runtime, &TPlayRuntime::playStopped, this, [this] { FServer.broadcast(StateJson(FRuntime)); });
}

void TWebPlayView::sendHelloToAll()
{
    // Both variants are built once and picked per client, so many clients cost two documents, not
    // one each.
    const QByteArray op = HelloJson(FRuntime, TWebRole::Operator);
    const QByteArray vw = HelloJson(FRuntime, TWebRole::Viewer);
    for (const int id : FServer.clients()) FServer.send(id, FServer.role(id) == TWebRole::Operator ? op : vw);
}

void TWebPlayView::onMessage(int id, const TClientMessage& m)
{
    // Reply stays false and Who is set, so isDesktop() is false for every browser write.
    const TPlayOrigin origin{FServer.who(id)};
    qint32 queued = 0;
    switch (m.Kind) {
    case TClientMessage::Press: queued = FRuntime.pressButton(m.Index, m.Flag, origin); break;
    case TClientMessage::Toggle: queued = FRuntime.setToggle(m.Index, m.Flag, origin); break;
    case TClientMessage::Track: queued = FRuntime.moveTrackBar(m.Index, m.Value, m.Flag, origin); break;
    }
    Q_UNUSED(queued); // the runtime reports every write, queued or not, through writeQueued
}
