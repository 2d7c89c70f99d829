/*
 * Encodes the text's UTF-8 bytes with libqrencode at level M, letting it choose the version (0).
 * Each dark module becomes one black pixel inside a white four-module border.
 */
#include "app/QrCode.h"

#include <qrencode.h>

#include <memory>

QImage QrCodeImage(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0) return {};
    constexpr int Quiet = 4;
    const int n = code->width;
    // A 21-module code gives a 29 × 29 image.
    QImage image(n + 2 * Quiet, n + 2 * Quiet, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1) image.setPixel(x + Quiet, y + Quiet, 1);
    return image;
}
