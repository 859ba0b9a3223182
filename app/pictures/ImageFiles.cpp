/*
 * Encodes images as BMP and ICO bytes in memory. Both encoders build on the same parts:
 * little-endian writers, an info header and bottom-up colour rows; icons add a transparency mask
 * and, at 4 bits per pixel, a palette. Sizes and offsets in the headers are computed from the
 * encoded rows, so rows are made before the headers that describe them. Unsupported depths and
 * icon sizes are reported by exceptions.
 */
#include "ImageFiles.h"

#include <stdexcept>

namespace pictures {

// The position in this table is the 4-bit pixel value, and EncodeIco writes the palette in the
// same order, so reordering changes both together. Index 0 must stay black, as transparent pixels
// use it.
const std::array<QRgb, 16> kSixteenColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kIconDirectorySize = 6;
constexpr int kIconEntrySize = 16;

void PutU16(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(QByteArray& out, quint32 value)
{
    // The low half goes first, which makes the whole value little-endian whatever the host's byte
    // order.
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Rows of a device-independent bitmap are padded to whole 32-bit words.
int RowStride(int width, int bitsPerPixel)
{
    // For 121 pixels at 24 bits: 2904 bits, plus 31 is 2935, divided by 32 gives 91 words, so 364
    // bytes, of which 363 hold pixels.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

void PutInfoHeader(QByteArray& out, int width, int height, int bitsPerPixel, quint32 imageSize, quint32 coloursUsed)
{
    PutU32(out, kInfoHeaderSize);
    PutU32(out, static_cast<quint32>(width));
    PutU32(out, static_cast<quint32>(height)); // positive: rows are stored bottom-up
    PutU16(out, 1);                            // planes
    PutU16(out, static_cast<unsigned>(bitsPerPixel));
    PutU32(out, 0); // no compression
    PutU32(out, imageSize);
    PutU32(out, 0); // horizontal resolution: not given
    PutU32(out, 0); // vertical resolution: not given
    PutU32(out, coloursUsed);
    PutU32(out, 0); // all colours important
}

// Index of the palette colour nearest to `colour` (exact colours map to themselves).
int NearestOfSixteen(QRgb colour)
{
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const int dr = qRed(colour) - qRed(kSixteenColours[i]);
        const int dg = qGreen(colour) - qGreen(kSixteenColours[i]);
        const int db = qBlue(colour) - qBlue(kSixteenColours[i]);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie; -1 marks that no colour has been
        // measured yet.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool IsTransparent(QRgb pixel)
{
    // Alpha 127 counts as transparent and 128 as opaque. Colour rows and mask both ask here, so at
    // 4 bits they agree on which pixels are see-through.
    return qAlpha(pixel) < 128;
}

// Colour rows, bottom row first. 32-bit pixels carry alpha when `keepAlpha`, else 0.
QByteArray ColourRows(const QImage& image, int bitsPerPixel, bool keepAlpha)
{
    // The conversion guarantees one unpremultiplied QRgb per pixel, which the scan line cast below
    // relies on.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const int stride = RowStride(pixels.width(), bitsPerPixel);
    QByteArray rows;
    for (int y = pixels.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        // Zero filling sets the padding bytes and lets the 4-bit case OR its halves in.
        QByteArray row(stride, '\0');
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = line[x];
            switch (bitsPerPixel) {
            case 4: {
                // A masked icon pixel is XORed with the background, so its colour has to be black
                // to leave the background unchanged.
                const int index = IsTransparent(pixel) ? 0 : NearestOfSixteen(pixel);
                // The left pixel of a pair takes the high half of the byte: indices 9 and 4 become
                // 0x94.
                row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 ? index : index << 4));
                break;
            }
            case 24:
            case 32: {
                // Pixel 5 starts at byte 15 at 24 bits and at byte 20 at 32 bits; the bytes then
                // run blue, green, red.
                const int at = x * bitsPerPixel / 8;
                row[at] = static_cast<char>(qBlue(pixel));
                row[at + 1] = static_cast<char>(qGreen(pixel));
                row[at + 2] = static_cast<char>(qRed(pixel));
                if (bitsPerPixel == 32)
                    row[at + 3] = static_cast<char>(keepAlpha ? qAlpha(pixel) : 0);
                break;
            }
            default: throw std::invalid_argument("unsupported bit depth");
            }
        }
        rows.append(row);
    }
    return rows;
}

// 1-bit AND mask, bottom row first: a set bit lets the background show through.
QByteArray AndMask(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    // Mask rows are padded like colour rows: 16 pixels need 2 bytes but take 4.
    const int stride = RowStride(pixels.width(), 1);
    QByteArray rows;
    for (int y = pixels.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        QByteArray row(stride, '\0');
        for (int x = 0; x < pixels.width(); ++x) {
            if (IsTransparent(line[x]))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

QByteArray EncodeBmp(const QImage& image, int bitsPerPixel)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("BMP pictures are written at 24 or 32 bits per pixel");
    const QByteArray rows = ColourRows(image, bitsPerPixel, false);
    // There is no palette at these depths, so pixels start right after the two headers, at byte
    // 54.
    const quint32 offset = kFileHeaderSize + kInfoHeaderSize;
    QByteArray out;
    out.append("BM");
    PutU32(out, offset + static_cast<quint32>(rows.size()));
    PutU32(out, 0); // two reserved words
    PutU32(out, offset);
    PutInfoHeader(out, image.width(), image.height(), bitsPerPixel, static_cast<quint32>(rows.size()), 0);
    out.append(rows);
    return out;
}

QByteArray EncodeIco(const std::vector<IconImage>& images)
{
    // Directory and image data grow side by side and are joined at the end, because an entry's
    // size is known only after its image is encoded.
    QByteArray directory;
    PutU16(directory, 0); // reserved
    PutU16(directory, 1); // resource type: icon
    PutU16(directory, static_cast<unsigned>(images.size()));

    QByteArray data;
    // Offsets count from the start of the file, so the first image follows the whole directory:
    // with three images, 6 + 3 * 16 = 54.
    quint32 offset = kIconDirectorySize + kIconEntrySize * static_cast<quint32>(images.size());
    for (const IconImage& icon : images) {
        const int width = icon.image.width();
        const int height = icon.image.height();
        if (width < 1 || width > 256 || height < 1 || height > 256)
            throw std::invalid_argument("icon images are 1 to 256 pixels on a side");
        const bool paletted = icon.bitsPerPixel == 4;
        const QByteArray colours = ColourRows(icon.image, icon.bitsPerPixel, true);
        const QByteArray mask = AndMask(icon.image);

        QByteArray entry;
        // The height is doubled because it covers the colour rows and the mask together; a 32x32
        // icon declares 64.
        PutInfoHeader(entry, width, 2 * height, icon.bitsPerPixel, static_cast<quint32>(colours.size() + mask.size()),
                      paletted ? 16 : 0);
        // The palette belongs between header and pixels, four bytes a colour. A 32x32 icon at 4
        // bits thus takes 40 + 64 + 512 + 128 = 744 bytes.
        if (paletted) {
            for (QRgb colour : kSixteenColours) {
                entry.append(static_cast<char>(qBlue(colour)));
                entry.append(static_cast<char>(qGreen(colour)));
                entry.append(static_cast<char>(qRed(colour)));
                entry.append('\0');
            }
        }
        entry.append(colours);
        entry.append(mask);

        // The size field is a single byte, in which 0 stands for 256.
        directory.append(static_cast<char>(width == 256 ? 0 : width));
        directory.append(static_cast<char>(height == 256 ? 0 : height));
        directory.append(static_cast<char>(paletted ? 16 : 0)); // colours in the palette
        directory.append('\0');                                 // reserved
        PutU16(directory, 1);                                   // planes
        PutU16(directory, static_cast<unsigned>(icon.bitsPerPixel));
        PutU32(directory, static_cast<quint32>(entry.size()));
        PutU32(directory, offset);
        // Moved on after this image's offset is written, so the next entry points just past it;
        // data must be appended in the same order.
        offset += static_cast<quint32>(entry.size());
        data.append(entry);
    }
    return directory + data;
}

} // namespace pictures
