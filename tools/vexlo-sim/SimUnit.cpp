/*
 * Models a simulated unit and the group of units. A unit turns a discovery request into its
 * identity reply, and a link message into a reply frame carrying its current variable values,
 * after the silence and random-drop faults are applied. NAME=VALUE records in a message change the
 * unit's variables before the reply reads them back. In demo mode AdvanceDemo overwrites five
 * variables from elapsed time. ParseUnitSpec builds a unit's identity from its command-line text,
 * and SimCluster finds units by address and runs the control commands that set faults and
 * variables.
 */
#include "SimUnit.h"

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"

#include <QRegularExpression>
#include <QtMath>

// Names and descriptions of the variables AdvanceDemo writes; the text describes what each one
// does.
const QList<TDemoVariable> DemoVariables = {
    {"C1", "counter, one up every second (a write sets where it counts from)"},
    {"W1", "wave 0..100, period 10 s (gauge, track bar)"},
    {"I1", "blinker, 1 and 0 by turns every second (LED, toggle button)"},
    {"F1", "graph series of 128 points, one character each (codes 28..228), drifting"},
    {"S1", "text: the unit's name and seconds since start (text box)"},
};

// The MAC text is formatted once here. The seed fixes the random drop decisions, so the same seed
// with the same traffic gives the same drops.
SimUnit::SimUnit(TSimUnitConfig config, quint32 seed)
    : FConfig(std::move(config))
    , FMACText(FormatMACAddress(FConfig.Identity.MAC))
    , FRandom(seed)
{
}

QString SimUnit::FullSerial() const
{
    return MakeFullSerial(QString::number(FConfig.Identity.DevNo), QString::number(FConfig.Identity.SerialNo));
}

bool SimUnit::Dropped()
{
    // A rate of 0 draws no random number. Any other rate drops about that share of datagrams; for
    // example, 0.25 drops about one in four.
    return Faults.DropRate > 0 && FRandom.generateDouble() < Faults.DropRate;
}

TSimAnswer SimUnit::AnswerDiscovery(const QByteArray& datagram)
{
    TSimAnswer a;
    a.Kind = ParseDiscoveryRequest(datagram) ? QStringLiteral("discovery-request") : QStringLiteral("invalid");
    // Silence is checked first, so a silent unit never draws a random number. An invalid request
    // still draws one and may be marked dropped. A fault or an invalid request leaves Datagram
    // empty, which the server does not send.
    if (Faults.Silent) a.Fault = QStringLiteral("silent");
    else if (Dropped()) a.Fault = QStringLiteral("dropped");
    if (!a.Fault.isEmpty() || a.Kind == QLatin1String("invalid")) return a;
    a.Datagram = EncodeDiscoveryReply(FConfig.Identity);
    return a;
}

TSimAnswer SimUnit::AnswerMessage(const QByteArray& datagram)
{
    TSimAnswer a;
    const auto message = ParseLinkReply(datagram);
    a.Kind = message ? QStringLiteral("message") : QStringLiteral("invalid");
    if (Faults.Silent) a.Fault = QStringLiteral("silent");
    else if (Dropped()) a.Fault = QStringLiteral("dropped");
    if (!a.Fault.isEmpty() || !message) return a;

    QByteArray payload;
    PayloadWalker walker(message->Payload);
    TPayloadRecord rec;
    // Each record with an index is answered under the same index with the variable's current
    // value. A NAME=VALUE record stores VALUE first, so the answer echoes it; for example, "U3=1"
    // stores "1" in U3 and answers "1". Records with a negative index get no answer.
    while (walker.next(rec)) {
        if (rec.Index < 0) continue; // no control to answer to
        const QString text = QString::fromLatin1(rec.Text.data(), rec.Text.size());
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? text : text.left(eq);
        if (eq >= 0) SetVariable(name, rec.Text.sliced(eq + 1).toByteArray());
        // Values are 8-bit characters on the wire (graph points go up to 255), so the
        // record is built as Latin-1 text and sent byte for byte.
        payload += EncodePayloadRecord(rec.Index, QString::fromLatin1(Variable(name))).toLatin1();
    }
    // The reply keeps the request's message number and carries this unit's MAC text.
    QByteArray frame = BuildLinkFrame(MACText(), message->MsgNum, QByteArrayView(payload));
    // Keeps the body and writes a checksum of its real byte sum plus one, masked to 16 bits; a sum
    // of 0xFFFF becomes 0x0000.
    if (Faults.CorruptChecksums) {
        const QByteArray body = frame.left(frame.size() - LinkChecksumLength);
        frame = body + LinkChecksumText((LinkByteSum(body) + 1) & 0xFFFF);
    }
    a.Datagram = frame;
    return a;
}

QByteArray SimUnit::Variable(const QString& name) const
{
    // Looks up the exact name first, then the part before the first dot, so "W1.2" falls back to
    // "W1". A name that has never been set reads as "0".
    auto it = FVariables.constFind(name);
    if (it != FVariables.cend()) return *it;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        it = FVariables.constFind(name.left(dot));
        if (it != FVariables.cend()) return *it;
    }
    return QByteArrayLiteral("0");
}

void SimUnit::SetVariable(const QString& name, const QByteArray& value)
{
    FVariables.insert(name, value);
}

void SimUnit::AdvanceDemo(qint64 elapsedMs)
{
    if (!Demo) return;
    // The first call sets C1 to the current second. Later calls add the seconds passed since the
    // last call, so a written C1 keeps counting from there: 500 written at second 12 reads 502 at
    // second 14. A value that is not a number counts on from 0.
    const qint64 second = elapsedMs / 1000;
    if (FLastCounterSecond < 0) {
        SetVariable(QStringLiteral("C1"), QByteArray::number(second));
    } else if (second > FLastCounterSecond) {
        SetVariable(QStringLiteral("C1"), QByteArray::number(Variable(QStringLiteral("C1")).toLongLong()
                                                             + (second - FLastCounterSecond)));
    }
    FLastCounterSecond = second;
    // W1 is 50 + 50·sin(2πt/10), rounded, which gives 0..100 over a 10 s period; at t = 2.5 s it
    // is 100. I1 is 1 on even seconds and 0 on odd ones.
    const double t = double(elapsedMs) / 1000.0;
    SetVariable(QStringLiteral("W1"), QByteArray::number(qRound(50.0 + 50.0 * qSin(2 * M_PI * t / 10.0))));
    SetVariable(QStringLiteral("I1"), QByteArray::number(second % 2 == 0 ? 1 : 0));
    // F1 is 128 bytes, each 128 plus a rounded sine of amplitude 100, so 28..228. One period spans
    // 32 points and the curve moves a whole period every 4 s; at t = 0, point 8 is 228.
    QByteArray series(128, '\0');
    for (int i = 0; i < series.size(); ++i)
        series[i] = char(128 + qRound(100.0 * qSin(2 * M_PI * (i / 32.0 + t / 4.0))));
    SetVariable(QStringLiteral("F1"), series);
    // S1 reads as the unit's name, then " up ", the whole seconds, and " s".
    SetVariable(QStringLiteral("S1"),
                FConfig.Identity.NetBiosName + " up " + QByteArray::number(second) + " s");
}

namespace {

// Base 10 only, so leading zeros only pad: "00001001" is 1001. Text that is not a number, or a
// value above max, fails.
bool ParseDecimal(const QString& text, quint64 max, quint64* out)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    if (!ok || v > max) return false;
    *out = v;
    return true;
}

// Base 0 accepts C-style prefixes: "0x1F" is 31, and a leading zero means octal, so "010" is 8.
bool ParseUInt(const QString& text, quint64 max, quint64* out)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 0);
    if (!ok || v > max) return false;
    *out = v;
    return true;
}

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

// The first comma-separated part must be an address that AddressTextToBytes accepts and that has
// exactly three dots. The defaults follow position: serial 1001 + position, name
// VEXLO-SIM-(position+1), and a MAC ending in position's high byte and the address's last byte.
// Each later KEY=VALUE part overrides one field. An unknown key, a missing "=" or a value out of
// range fails with an error naming that part.
std::optional<TSimUnitConfig> ParseUnitSpec(const QString& spec, int position, QString* error)
{
    const QStringList parts = spec.split(QLatin1Char(','));
    TSimUnitConfig c;
    c.Address = parts.first().trimmed();
    const auto ip = AddressTextToBytes(c.Address);
    if (!ip || c.Address.count(QLatin1Char('.')) != 3) {
        *error = QStringLiteral("not an IPv4 address: \"%1\"").arg(c.Address);
        return std::nullopt;
    }
    TVexloUnitIdentity& id = c.Identity;
    id.IPv4 = *ip;
    id.DevNo = 1;
    id.SerialNo = 1001 + position;
    id.NetBiosName = QStringLiteral("VEXLO-SIM-%1").arg(position + 1).toLatin1();
    id.MAC = {0x02, 0x56, 0x58, 0x00, quint8(position >> 8), (*ip)[3]};
    id.BootLoaderVer = 3;
    id.CoProVer = 7;
    id.MainProVer = 412;
    id.WifiEnabled = 0;
    id.ConnectionType = 1;
    id.HTTPPort = 80;
    int usedSlots = 0;
    for (int i = 1; i < parts.size(); ++i) {
        const QString kv = parts[i].trimmed();
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        const QString key = kv.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : kv.mid(eq + 1).trimmed();
        quint64 n = 0;
        // eq > 0 also rejects a part with an empty key, such as "=5".
        bool ok = eq > 0;
        if (!ok) {
        } else if (key == QLatin1String("dev")) {
            // The comma operator stores n even when parsing fails, but a failure returns nullopt
            // right after, so the whole config is thrown away.
            ok = ParseUInt(value, 255, &n), id.DevNo = quint8(n);
        } else if (key == QLatin1String("serial")) {
            // Either the number alone or the serial as Panelforge shows it: "01-00001001" is
            // device number 1, serial 1001 (decimal, the zeros only pad).
            const qsizetype dash = value.indexOf(QLatin1Char('-'));
            // A bare number keeps the device number already set and accepts hex or octal prefixes;
            // the dashed form takes both parts in decimal.
            quint64 dev = id.DevNo;
            ok = dash < 0 ? ParseUInt(value, 0xFFFFFFFFu, &n)
                          : ParseDecimal(value.left(dash), 255, &dev)
                              && ParseDecimal(value.mid(dash + 1), 0xFFFFFFFFu, &n);
            if (ok) id.DevNo = quint8(dev), id.SerialNo = qint32(quint32(n));
        } else if (key == QLatin1String("name")) {
            // A name longer than 16 characters fails; the name is stored as Latin-1 bytes.
            ok = value.size() <= 16, id.NetBiosName = value.toLatin1();
        } else if (key == QLatin1String("mac")) {
            const auto mac = ParseMACAddress(value);
            ok = mac.has_value();
            if (mac) id.MAC = *mac;
        } else if (key == QLatin1String("boot")) {
            ok = ParseUInt(value, 255, &n), id.BootLoaderVer = quint8(n);
        } else if (key == QLatin1String("copro")) {
            ok = ParseUInt(value, 255, &n), id.CoProVer = quint8(n);
        } else if (key == QLatin1String("main")) {
            ok = ParseUInt(value, 0xFFFF, &n), id.MainProVer = quint16(n);
        } else if (key == QLatin1String("wifi")) {
            ok = ParseUInt(value, 255, &n), id.WifiEnabled = quint8(n);
        } else if (key == QLatin1String("conn")) {
            ok = ParseUInt(value, 255, &n), id.ConnectionType = quint8(n);
        } else if (key == QLatin1String("http")) {
            ok = ParseUInt(value, 0xFFFF, &n), id.HTTPPort = quint16(n);
        } else if (key == QLatin1String("exp")) {
            // exp=TYPE:SERIAL fills the next free expansion slot, in order, with a type up to 255
            // and a serial up to 0xFFFFFF. NumExpDev follows the count, and any entry beyond
            // ExpansionSlotCount fails.
            const QStringList ts = value.split(QLatin1Char(':'));
            quint64 type = 0, serial = 0;
            ok = usedSlots < ExpansionSlotCount && ts.size() == 2 && ParseUInt(ts[0], 255, &type)
                && ParseUInt(ts[1], 0xFFFFFF, &serial);
            if (ok) {
                id.ExpType[usedSlots] = quint8(type);
                id.ExpSerialNo[usedSlots] = quint32(serial);
                id.NumExpDev = quint8(++usedSlots);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            *error = QStringLiteral("bad unit setting \"%1\" in \"%2\"").arg(kv, spec);
            return std::nullopt;
        }
    }
    return c;
}

SimUnit* SimCluster::Find(const QString& address)
{
    // Compares the address text exactly; the first match wins, and null is returned when no unit
    // matches.
    for (SimUnit& u : Units)
        if (u.Address() == address) return &u;
    return nullptr;
}

QList<SimUnit*> SimCluster::Targets(const QString& which, QString* error)
{
    QList<SimUnit*> out;
    // An empty or "all" selector gives every unit. Any other text must match one unit's address
    // exactly; otherwise the list is empty and error is set.
    if (which.isEmpty() || which == QLatin1String("all")) {
        for (SimUnit& u : Units) out << &u;
    } else if (SimUnit* u = Find(which)) {
        out << u;
    } else {
        *error = QStringLiteral("no unit at %1").arg(which);
    }
    return out;
}

QString SimCluster::Help()
{
    return QStringLiteral(
        "Control commands (one per line on standard input; UNIT is a unit address or \"all\",\n"
        "and may be left out to mean all):\n"
        "  silence [UNIT]          stop answering discovery and messages\n"
        "  resume [UNIT]           answer again\n"
        "  drop RATE [UNIT]        ignore this share (0..1) of received datagrams\n"
        "  delay MS [UNIT]         send every answer this many milliseconds late\n"
        "  corrupt on|off [UNIT]   give message answers a wrong checksum\n"
        "  set UNIT NAME VALUE     set a variable (VALUE is the rest of the line)\n"
        "  get UNIT NAME           show a variable\n"
        "  units                   list the units and their faults\n"
        "  quit                    end the simulator\n");
}

QString SimCluster::Execute(const QString& line, bool* ok)
{
    *ok = false;
    // ok starts false and is set only once a command is carried out. A command whose word count
    // does not fit any form below falls through to "unknown command".
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return QStringLiteral("empty command");
    const QString cmd = w[0].toLower();
    QString error;
    // Reads the optional UNIT word at position at; when it is missing, every unit is meant.
    auto targets = [&](int at) { return Targets(w.size() > at ? w[at] : QString(), &error); };

    if ((cmd == QLatin1String("silence") || cmd == QLatin1String("resume")) && w.size() <= 2) {
        const auto units = targets(1);
        if (!error.isEmpty()) return error;
        for (SimUnit* u : units) u->Faults.Silent = cmd == QLatin1String("silence");
        *ok = true;
        return QStringLiteral("%1 %2 unit(s)").arg(cmd).arg(units.size());
    }
    if (cmd == QLatin1String("drop") && (w.size() == 2 || w.size() == 3)) {
        bool num = false;
        const double rate = w[1].toDouble(&num);
        if (!num || rate < 0 || rate > 1) return QStringLiteral("drop rate must be 0..1");
        const auto units = targets(2);
        if (!error.isEmpty()) return error;
        for (SimUnit* u : units) u->Faults.DropRate = rate;
        *ok = true;
        return QStringLiteral("drop %1").arg(rate);
    }
    if (cmd == QLatin1String("delay") && (w.size() == 2 || w.size() == 3)) {
        bool num = false;
        const int ms = w[1].toInt(&num);
        if (!num || ms < 0 || ms > 60000) return QStringLiteral("delay must be 0..60000 ms");
        const auto units = targets(2);
        if (!error.isEmpty()) return error;
        for (SimUnit* u : units) u->Faults.DelayMs = ms;
        *ok = true;
        return QStringLiteral("delay %1 ms").arg(ms);
    }
    // The second word must be exactly "on" or "off"; any other spelling falls through to "unknown
    // command".
    if (cmd == QLatin1String("corrupt") && (w.size() == 2 || w.size() == 3)
        && (w[1] == QLatin1String("on") || w[1] == QLatin1String("off"))) {
        const auto units = targets(2);
        if (!error.isEmpty()) return error;
        for (SimUnit* u : units) u->Faults.CorruptChecksums = w[1] == QLatin1String("on");
        *ok = true;
        return QStringLiteral("corrupt %1").arg(w[1]);
    }
    // The unit word is required here. The regex skips the first three words of the original,
    // unsimplified line and captures the rest, so "set all S1 two  words" stores "two  words" with
    // its double space. "set all S1" stores an empty value.
    if (cmd == QLatin1String("set") && w.size() >= 3) {
        const auto units = targets(1);
        if (!error.isEmpty()) return error;
        // The value is the rest of the original line, inner spaces included.
        static const QRegularExpression form(QStringLiteral("^\\s*\\S+\\s+\\S+\\s+\\S+(?:\\s(.*))?$"));
        const QByteArray value = form.match(line).captured(1).toLatin1();
        for (SimUnit* u : units) u->SetVariable(w[2], value);
        *ok = true;
        return QStringLiteral("%1 = %2").arg(w[2], QString::fromLatin1(value));
    }
    if (cmd == QLatin1String("get") && w.size() == 3) {
        // Takes one address. "all" matches only if a unit has that address text, since Find
        // compares addresses alone.
        SimUnit* u = Find(w[1]);
        if (!u) return QStringLiteral("no unit at %1").arg(w[1]);
        *ok = true;
        return QString::fromLatin1(u->Variable(w[2]));
    }
    if (cmd == QLatin1String("units") && w.size() == 1) {
        // One entry per unit, for example "ADDR SERIAL NAME silent=off drop=0 delay=0
        // corrupt=off", with entries joined by "; ".
        QStringList lines;
        for (const SimUnit& u : Units)
            lines << QStringLiteral("%1 %2 %3 silent=%4 drop=%5 delay=%6 corrupt=%7")
                         .arg(u.Address(), u.FullSerial(), QString::fromLatin1(u.Config().Identity.NetBiosName))
                         .arg(OnOff(u.Faults.Silent))
                         .arg(u.Faults.DropRate)
                         .arg(u.Faults.DelayMs)
                         .arg(OnOff(u.Faults.CorruptChecksums));
        *ok = true;
        return lines.join(QStringLiteral("; "));
    }
    return QStringLiteral("unknown command: %1").arg(line.trimmed());
}
