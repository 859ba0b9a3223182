// Encoders for the Windows picture files the program embeds: uncompressed bottom-up BMP and ICO.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace pictures {

// The standard 16-colour palette, in index order (black, maroon, green, olive, navy, purple, teal,
// silver, grey, red, lime, yellow, blue, fuchsia, aqua, white).
extern const std::array<QRgb, 16> kSixteenColours;

// A BMP file (file header, 40-byte info header, bottom-up rows, no compression) at 24 or 32 bits
// per pixel. Alpha is dropped: at 32 bits the fourth byte of each pixel is unused and written 0.
QByteArray EncodeBmp(const QImage& image, int bitsPerPixel);

struct IconImage {
    QImage image;     // any size up to 256 x 256; alpha below 128 counts as transparent
    int bitsPerPixel; // 4 (standard 16 colours), 24 or 32 (with alpha)
};

// An ICO file: directory, then for each image a 40-byte info header of double height, the palette
// (4 bits only), the colour rows and the 1-bit AND mask, all bottom-up.
QByteArray EncodeIco(const std::vector<IconImage>& images);

} // namespace pictures
