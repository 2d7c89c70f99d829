#pragma once
// A QR code of a text (libqrencode, error correction M), as a black-on-white image with one
// pixel per module and the standard four-module quiet zone. Null when the text does not fit.

#include <QImage>
#include <QString>

QImage QrCodeImage(const QString& text);
