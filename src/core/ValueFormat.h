#pragma once
// Number formats with one argument, as the scale labels and the written values use them.

#include <QString>

// Formats v with a one-argument format ("%g", "%.2f", "%5.1e", "%n", literal text around
// it, "%%"). "%g" is the general format with 15 significant digits; the decimal separator
// is the current locale's. Returns false for a format that cannot take one float.
bool FormatValue(const QString& format, double v, QString& out);
