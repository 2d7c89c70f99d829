#pragma once
// How values travel between the played controls and the unit, as text: what each kind of
// control writes, how a reply's value converts for it, and the longest value a unit may
// answer. Shared by every view of a played APP (desktop, browsers, recorder) and the
// traffic view, so they all read a value the same way.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace PlayValues {

// A track bar's value as written: up to 15 significant digits, the locale's decimal
// separator, no decimals for a whole value (120 -> "120", 0.1f -> "0.100000001490116").
QString TrackBarValueText(float value);
// "Whole number" of a reply: decimal with an optional sign, or hexadecimal after 0x;
// 32-bit. nullopt when it is neither.
std::optional<qint32> ReadWholeNumber(const QString& text);
// A reply's number for a track bar or gauge: the locale's decimal form, finite, within float.
std::optional<float> ReadNumber(const QString& text);
// Whether a reply value converts for a control of this kind (TCompTypes).
bool ValueConverts(quint8 kind, const QString& value);
// The longest value a unit may answer for a control of this kind (the record's text).
int MaxValueLength(quint8 kind);
// The longest reply payload the link can take in one datagram.
inline constexpr int MaxReplyPayload = 65507 - 38 - 8; // UDP payload - header - widest checksum

} // namespace PlayValues
