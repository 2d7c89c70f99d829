#pragma once
// Colours as the user reads and types them: the 147 CSS/SVG colour keywords (written with
// the prefix "cla" and a capitalised name, in alphabetical order), the text a colour is shown
// as, the parsing of typed text and the filter applied to it before it is accepted.

#include "core/DesignModel.h"

#include <QList>
#include <QString>
#include <optional>

struct TColourKeyword
{
    QString Name; // "claAliceblue"
    TAlphaColor Value;
};

// The keyword table in alphabetical order (147 entries).
const QList<TColourKeyword>& ColourKeywords();

// Case-insensitive lookup of a full keyword ("claRed", "CLARED").
std::optional<TAlphaColor> FindColourKeyword(const QString& name);

// The first keyword with this value without its prefix ("Aqua"), else "#" and 8 upper-case
// hexadecimal digits, alpha first.
QString ColourToText(TAlphaColor colour);

// Typed text to a colour: keyword (with or without "cla", "clRed" style), hexadecimal after
// "#", "$" or a lower-case "x", or a decimal number; the low 32 bits are the colour.
std::optional<TAlphaColor> ParseColour(const QString& text);

// True when the text names a keyword as it stands or with "cla" before it (or is "x" + hex).
bool IsColourName(const QString& text);

// The filter of typed colour text: a colour name stays as it is; otherwise every character
// after the first that is not one of "#0123456789abcdef" (any case) is removed, every
// occurrence of it in either letter case, the first character included.
QString FilterColourText(const QString& text);
