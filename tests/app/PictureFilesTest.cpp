// The committed pictures are read back with a decoder written here from the file format rules
// (and, where Qt has a reader, with Qt's), so a faulty BMP or ICO encoder is caught.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>

namespace {

// Reads the committed BMP, ICO and PNG files as raw bytes and checks them field by field and pixel
// by pixel. The small readers at the top turn bytes into numbers, headers, colours and mask bits;
// the tests use them to check the file structure and then compare the pixels with Qt's decoders or
// with the PNG of the same size. The readers do no bounds checks, so a test has to make sure of
// the length, or of a decoded image, before it goes on. A file that cannot be opened comes back
// empty and fails at that first assertion.
QByteArray readPicture(const std::string& name)
{
    QFile file(QString::fromStdString(std::string(SATLOOK_PICTURES_DIR) + "/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Test name part for a picture file: "sky141.bmp" gives "sky141_bmp".
std::string nameOf(const char* fileName)
{
    std::string name = fileName;
    for (char& c : name) {
        // The cast matters because isalnum() is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Low byte first. The casts to quint8 keep a byte such as 0xFF from being widened to -1 and
// filling the upper bits. The caller answers for at + 1 being inside the data.
quint32 u16(const QByteArray& bytes, int at)
{
    return static_cast<quint8>(bytes[at]) | static_cast<quint8>(bytes[at + 1]) << 8;
}

// Builds on u16, whose unsigned result can be shifted into the top bit without overflow. The bytes
// 36 00 00 00, in hexadecimal, give 54.
quint32 u32(const QByteArray& bytes, int at)
{
    return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

// For width and height, which the header stores signed: a negative height would mean rows stored
// from the top down.
qint32 s32(const QByteArray& bytes, int at)
{
    return static_cast<qint32>(u32(bytes, at));
}

// Bytes per stored row, rounded up to a multiple of four as the bitmap format demands. A row of
// 121 pixels at 24 bits needs 363 bytes and takes 364; a mask row of 16 pixels needs 2 and takes
// 4.
int stride(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Fields of a 40-byte device-independent bitmap header starting at `at`.
struct InfoHeader {
    quint32 size;
    qint32 width;
    // Counts the colour rows in a BMP. In an icon the mask rows are added, so it is twice the
    // image's height.
    qint32 height;
    quint32 planes;
    quint32 bitsPerPixel;
    quint32 compression;
    quint32 imageSize;
    quint32 coloursUsed;
};

// The offsets are those of the format's fixed layout. The jump from 20 to 32 passes over the two
// resolution fields, which the tests do not look at.
InfoHeader infoHeader(const QByteArray& bytes, int at)
{
    return {u32(bytes, at),      s32(bytes, at + 4),  s32(bytes, at + 8),  u16(bytes, at + 12),
            u16(bytes, at + 14), u32(bytes, at + 16), u32(bytes, at + 20), u32(bytes, at + 32)};
}

// Pixel (x, y), y counted from the top, of bottom-up 24- or 32-bit rows starting at `at`.
QRgb storedPixel(const QByteArray& bytes, int at, int width, int height, int bitsPerPixel, int x, int y)
{
    // The last stored row is the top one, hence height - 1 - y. In a 24-bit picture of 121 by 121,
    // pixel (2, 0) lies 120 * 364 + 6 = 43686 bytes after the start.
    const int p = at + (height - 1 - y) * stride(width, bitsPerPixel) + x * bitsPerPixel / 8;
    const auto byte = [&](int i) { return static_cast<quint8>(bytes[p + i]); };
    // Colours are stored blue, green, red, and with 32 bits a fourth byte follows that is returned
    // as alpha. At 24 bits the pixel counts as opaque.
    return qRgba(byte(2), byte(1), byte(0), bitsPerPixel == 32 ? byte(3) : 255);
}

double brightness(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3.0;
}

struct BmpCase {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
};

// GoogleTest finds this function through the type's namespace and prints the file name in its
// messages instead of the bytes of the struct.
void PrintTo(const BmpCase& c, std::ostream* out)
{
    *out << c.name;
}

class BmpFile : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpFile, HasAnUncompressedBottomUpHeaderOfTheGivenSizeAndDepth)
{
    const BmpCase c = GetParam();
    const QByteArray bytes = readPicture(c.name);
    // The file header of 14 bytes and the info header of 40 make 54; with fewer, the reads below
    // would run past the end.
    ASSERT_GE(bytes.size(), 54);
    // For sky141.bmp this is 364 * 121 = 44044 bytes, so the whole file must have 44098.
    const int rowsSize = stride(c.width, c.bitsPerPixel) * c.height;
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(u32(bytes, 2), static_cast<quint32>(bytes.size()));
    EXPECT_EQ(u32(bytes, 6), 0u);
    // Pixels that start right behind the two headers leave no room for a palette.
    EXPECT_EQ(u32(bytes, 10), 54u);
    const InfoHeader header = infoHeader(bytes, 14);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height); // positive height: bottom-up rows
    EXPECT_EQ(header.planes, 1u);
    EXPECT_EQ(header.bitsPerPixel, static_cast<quint32>(c.bitsPerPixel));
    EXPECT_EQ(header.compression, 0u);
    // The format lets uncompressed pictures put 0 here; these files must state the real size.
    EXPECT_EQ(header.imageSize, static_cast<quint32>(rowsSize));
    EXPECT_EQ(header.coloursUsed, 0u);
    EXPECT_EQ(bytes.size(), 54 + rowsSize);
}

TEST_P(BmpFile, QtReadsTheSamePixelsOpaque)
{
    const BmpCase c = GetParam();
    const QByteArray bytes = readPicture(c.name);
    const QImage image = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_ARGB32);
    // A picture that Qt could not read has size 0 by 0 and stops the test here, before any stored
    // pixel is looked up.
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const QRgb stored = storedPixel(bytes, 54, c.width, c.height, c.bitsPerPixel, x, y);
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << "at " << x << "," << y;
            // The top byte is masked off because storedPixel returns the file's fourth byte as
            // alpha for the 32-bit picture, while Qt's image is required to be opaque.
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, stored & 0xFFFFFF) << "at " << x << "," << y;
        }
    }
}

// The sizes and depths are the expected values, not read from the files. The last argument builds
// the test names, since a dot is not allowed in them.
INSTANTIATE_TEST_SUITE_P(Pictures, BmpFile,
                         testing::Values(BmpCase{"sky141.bmp", 121, 121, 24}, BmpCase{"sky142.bmp", 105, 105, 32},
                                         BmpCase{"sky143.bmp", 79, 79, 24}, BmpCase{"logo128.bmp", 111, 37, 24}),
                         [](const auto& info) { return nameOf(info.param.name); });

// Shares the case type with BmpFile but needs only name and size; the depth plays no part here.
class SkyPicture : public testing::TestWithParam<BmpCase> {};

// The rows are stored bottom-up: a writer that stored them top-down would show the globe at the top.
TEST_P(SkyPicture, ShowsBlueSkyAboveADarkerGlobe)
{
    const BmpCase c = GetParam();
    const QImage image = QImage::fromData(readPicture(c.name), "BMP");
    ASSERT_EQ(image.width(), c.width);
    // Samples the middle column one row in from either end: for a height of 121, rows 1 and 119.
    const QRgb sky = image.pixel(c.width / 2, 1);
    const QRgb globe = image.pixel(c.width / 2, c.height - 2);
    // The margin of 40 makes the sky clearly blue, so a grey or white top row fails.
    EXPECT_GT(qBlue(sky), qRed(sky) + 40);
    EXPECT_GT(brightness(sky), brightness(globe) + 40);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SkyPicture,
                         testing::Values(BmpCase{"sky141.bmp", 121, 121, 24}, BmpCase{"sky142.bmp", 105, 105, 32},
                                         BmpCase{"sky143.bmp", 79, 79, 24}),
                         [](const auto& info) { return nameOf(info.param.name); });

TEST(Logo, StandsOnWhiteWithDarkLettering)
{
    const QImage logo = QImage::fromData(readPicture("logo128.bmp"), "BMP");
    ASSERT_EQ(logo.size(), QSize(111, 37));
    for (QPoint corner : {QPoint(0, 0), QPoint(110, 0), QPoint(0, 36), QPoint(110, 36)})
        EXPECT_EQ(logo.pixel(corner), qRgb(255, 255, 255));
    // The stem of the "l" crosses the middle row in the right half.
    int darkPixels = 0;
    // Column 56 is the first one right of the middle of 111 columns, and row 18 is the middle of
    // 37. Each comparison adds 1 or 0, so the sum is the number of dark pixels.
    for (int x = 56; x < 111; ++x)
        darkPixels += brightness(logo.pixel(x, 18)) < 100;
    EXPECT_GE(darkPixels, 8);
}

// One image of an icon file as its directory entry and info header describe it.
struct IconEntry {
    int width;
    int height;
    // Zero when the image has no palette.
    int paletteColours;
    int bitsPerPixel;
    // Covers the info header, the palette if there is one, the colour rows and the mask rows. The
    // offset after it counts from the start of the file.
    quint32 size;
    quint32 offset;
};

// Reads the count from byte 4 and then that many entries of 16 bytes behind the 6-byte file
// header, so entry 1 starts at byte 22. The caller must have made sure of the first 6 bytes. The
// reserved byte and the planes field are left out here; the directory test reads them itself.
std::vector<IconEntry> iconDirectory(const QByteArray& bytes)
{
    std::vector<IconEntry> entries;
    const int count = static_cast<int>(u16(bytes, 4));
    for (int i = 0; i < count; ++i) {
        const int at = 6 + 16 * i;
        // A single byte cannot hold 256, so the format writes that size as 0.
        const auto dimension = [](quint8 value) { return value == 0 ? 256 : value; };
        entries.push_back({dimension(static_cast<quint8>(bytes[at])), dimension(static_cast<quint8>(bytes[at + 1])),
                           static_cast<quint8>(bytes[at + 2]), static_cast<int>(u16(bytes, at + 6)), u32(bytes, at + 8),
                           u32(bytes, at + 12)});
    }
    return entries;
}

// One number is enough for the size because the images are square; the tests expect the height to
// equal it.
struct IconImageCase {
    int width;
    int bitsPerPixel;
};

struct IconFileCase {
    const char* name;
    // In the order in which the file stores them, as the tests pair them with the directory by
    // index.
    std::vector<IconImageCase> images;
};

void PrintTo(const IconFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class IconFile : public testing::TestWithParam<IconFileCase> {};

TEST_P(IconFile, DirectoryAndHeadersDescribeEachImage)
{
    const IconFileCase c = GetParam();
    const QByteArray bytes = readPicture(c.name);
    ASSERT_GE(bytes.size(), 6);
    EXPECT_EQ(u16(bytes, 0), 0u);
    EXPECT_EQ(u16(bytes, 2), 1u); // icon, not cursor
    // An assertion and not an expectation, because the loop indexes the expected images by
    // directory position.
    ASSERT_EQ(u16(bytes, 4), c.images.size());
    const std::vector<IconEntry> entries = iconDirectory(bytes);
    // The first image must follow the directory directly: with three images that is 6 + 16 * 3 =
    // 54. Adding each size in turn then demands that the images lie one behind the other without
    // gaps.
    quint32 expectedOffset = 6 + 16 * static_cast<quint32>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const IconEntry& e = entries[i];
        const int w = c.images[i].width;
        const int bpp = c.images[i].bitsPerPixel;
        EXPECT_EQ(e.width, w);
        EXPECT_EQ(e.height, w);
        EXPECT_EQ(e.paletteColours, bpp == 4 ? 16 : 0);
        EXPECT_EQ(e.bitsPerPixel, bpp);
        EXPECT_EQ(static_cast<quint8>(bytes[6 + 16 * i + 3]), 0);    // reserved
        EXPECT_EQ(u16(bytes, 6 + 16 * static_cast<int>(i) + 4), 1u); // planes
        EXPECT_EQ(e.offset, expectedOffset);
        const int paletteSize = bpp == 4 ? 16 * 4 : 0;
        // Colour rows plus mask rows, each padded by its own depth. An image 32 wide at 24 bits
        // has 96 * 32 + 4 * 32 = 3200 bytes. One 16 wide at 4 bits has 8 * 16 + 4 * 16 = 192, and
        // with header and palette 40 + 64 + 192 = 296.
        const int dataSize = stride(w, bpp) * w + stride(w, 1) * w;
        EXPECT_EQ(e.size, static_cast<quint32>(40 + paletteSize + dataSize));
        // Must hold before the header is read at that offset, or the read could leave the data.
        ASSERT_LE(e.offset + e.size, static_cast<quint32>(bytes.size()));
        const InfoHeader header = infoHeader(bytes, static_cast<int>(e.offset));
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, w);
        EXPECT_EQ(header.height, 2 * w); // colour rows and mask rows
        EXPECT_EQ(header.planes, 1u);
        EXPECT_EQ(header.bitsPerPixel, static_cast<quint32>(bpp));
        EXPECT_EQ(header.compression, 0u);
        EXPECT_EQ(header.imageSize, static_cast<quint32>(dataSize));
        expectedOffset += e.size;
    }
    // After the last image the running offset has to be the file's length, so nothing may trail
    // behind it.
    EXPECT_EQ(expectedOffset, static_cast<quint32>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Pictures, IconFile,
                         testing::Values(IconFileCase{"satlook.ico", {{16, 32}, {32, 24}, {64, 32}}},
                                         IconFileCase{"setup.ico", {{32, 4}, {16, 4}}}),
                         [](const auto& info) { return nameOf(info.param.name); });

// Pixel (x, y), y from the top, of a 4-bit image whose bottom-up rows start at `at`.
QRgb paletteColour(const QByteArray& bytes, int paletteAt, int at, int width, int x, int y)
{
    // One byte holds two pixels, hence x / 2. The width also serves as the height, which is right
    // only for square images.
    const quint8 pair = static_cast<quint8>(bytes[at + (width - 1 - y) * stride(width, 4) + x / 2]);
    // The left pixel of a pair is in the upper four bits: the byte 0x1F gives index 1 for an even
    // x and 15 for an odd one.
    const int index = x % 2 ? pair & 0x0F : pair >> 4;
    const int p = paletteAt + 4 * index;
    return qRgb(static_cast<quint8>(bytes[p + 2]), static_cast<quint8>(bytes[p + 1]), static_cast<quint8>(bytes[p]));
}

// True where the mask makes the pixel transparent. The highest bit is the leftmost pixel, so x =
// 10 is bit 0x20 of the row's second byte. Like paletteColour, it takes the image as square.
bool maskBit(const QByteArray& bytes, int maskAt, int width, int x, int y)
{
    const int p = maskAt + (width - 1 - y) * stride(width, 1) + x / 8;
    return static_cast<quint8>(bytes[p]) & (0x80 >> (x % 8));
}

// Each image of the application's icon file shows the same pixels as the PNG of that size: colour
// where the PNG is opaque, the mask set exactly where it is transparent, alpha kept at 32 bits.
TEST(ApplicationIconFile, ImagesMatchThePngsOfTheSameSize)
{
    const QByteArray bytes = readPicture("satlook.ico");
    ASSERT_GE(bytes.size(), 6);
    for (const IconEntry& e : iconDirectory(bytes)) {
        SCOPED_TRACE("size " + std::to_string(e.width));
        const QImage png = QImage::fromData(readPicture("satlook-" + std::to_string(e.width) + ".png"), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), QSize(e.width, e.width));
        // The colours follow the 40-byte header at once, because the images of this file have 24
        // or 32 bits and so no palette.
        const int colourAt = static_cast<int>(e.offset) + 40;
        const int maskAt = colourAt + stride(e.width, e.bitsPerPixel) * e.width;
        for (int y = 0; y < e.width; ++y) {
            for (int x = 0; x < e.width; ++x) {
                const QRgb expected = png.pixel(x, y);
                const QRgb stored = storedPixel(bytes, colourAt, e.width, e.width, e.bitsPerPixel, x, y);
                // The mask has no steps between, so alpha is split in the middle: 127 counts as
                // transparent, 128 as visible.
                const bool transparent = qAlpha(expected) < 128;
                ASSERT_EQ(maskBit(bytes, maskAt, e.width, x, y), transparent) << x << "," << y;
                if (e.bitsPerPixel == 32) {
                    // At 32 bits the colour and alpha must match even under the mask; at 24 bits
                    // the colours of masked pixels are left unchecked.
                    ASSERT_EQ(stored, expected) << x << "," << y;
                } else if (!transparent) {
                    ASSERT_EQ(stored & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
                }
            }
        }
    }
}

// The order matters as much as the colours, since entry i of the file's palette is compared with
// element i.
constexpr std::array<QRgb, 16> kStandardColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

TEST(LauncherIconFile, UsesTheStandardSixteenColoursWithATransparentMargin)
{
    const QByteArray bytes = readPicture("setup.ico");
    ASSERT_GE(bytes.size(), 6);
    for (const IconEntry& e : iconDirectory(bytes)) {
        SCOPED_TRACE("size " + std::to_string(e.width));
        const int paletteAt = static_cast<int>(e.offset) + 40;
        for (int i = 0; i < 16; ++i) {
            const int p = paletteAt + 4 * i;
            EXPECT_EQ(qRgb(static_cast<quint8>(bytes[p + 2]), static_cast<quint8>(bytes[p + 1]),
                           static_cast<quint8>(bytes[p])),
                      kStandardColours[i])
                << "palette entry " << i;
            // The fourth byte of a palette entry is reserved and has to be zero.
            EXPECT_EQ(bytes[p + 3], '\0');
        }
        // The mask lies behind the 64 palette bytes and the colour rows; for the image 32 wide
        // those rows take 16 * 32 = 512 bytes.
        const int maskAt = paletteAt + 64 + stride(e.width, 4) * e.width;
        const int last = e.width - 1;
        for (QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
            EXPECT_TRUE(maskBit(bytes, maskAt, e.width, corner.x(), corner.y()));
        EXPECT_FALSE(maskBit(bytes, maskAt, e.width, e.width / 2, e.width / 2));
        // The handheld's case has a black outline: every visible pixel next to a transparent one
        // (or on the border) is black. Pixels shifted against the mask break that.
        const int colourAt = paletteAt + 64;
        // Places outside the image count as transparent, which makes border pixels edges. Those
        // tests come first, so maskBit is not called with a position outside the image.
        const auto transparent = [&](int x, int y) {
            return x < 0 || y < 0 || x > last || y > last || maskBit(bytes, maskAt, e.width, x, y);
        };
        for (int y = 0; y <= last; ++y) {
            for (int x = 0; x <= last; ++x) {
                // Only the four direct neighbours count; a pixel that touches a transparent one
                // just at a corner need not be black.
                const bool edge =
                    transparent(x - 1, y) || transparent(x + 1, y) || transparent(x, y - 1) || transparent(x, y + 1);
                if (!transparent(x, y) && edge) {
                    EXPECT_EQ(paletteColour(bytes, paletteAt, colourAt, e.width, x, y), qRgb(0, 0, 0)) << x << "," << y;
                }
            }
        }
    }
}

// Qt's icon reader, written independently from the same format rules, sees the same images.
TEST_P(IconFile, QtReadsTheSameImages)
{
    const IconFileCase c = GetParam();
    // Not const, because QBuffer takes a pointer to the array. The array and the buffer have to
    // outlive the reader, which draws on them for each image.
    QByteArray bytes = readPicture(c.name);
    ASSERT_GE(bytes.size(), 6);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    const std::vector<IconEntry> entries = iconDirectory(bytes);
    ASSERT_EQ(reader.imageCount(), static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const IconEntry& e = entries[i];
        // Selects the image by directory index, so the reader's image i can be compared with entry
        // i.
        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(e.width, e.height));
        const int paletteAt = static_cast<int>(e.offset) + 40;
        // Only the 4-bit images have a palette, 16 entries of 4 bytes, between the header and the
        // colours.
        const int colourAt = paletteAt + (e.bitsPerPixel == 4 ? 64 : 0);
        const int maskAt = colourAt + stride(e.width, e.bitsPerPixel) * e.height;
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                const QRgb seen = image.pixel(x, y);
                if (e.bitsPerPixel == 32) {
                    // Qt keeps icons premultiplied, so only fully opaque colours come back exact.
                    const QRgb stored = storedPixel(bytes, colourAt, e.width, e.height, 32, x, y);
                    ASSERT_EQ(qAlpha(seen), qAlpha(stored)) << x << "," << y;
                    if (qAlpha(stored) == 255) {
                        ASSERT_EQ(seen, stored) << x << "," << y;
                    }
                    continue;
                }
                const bool transparent = maskBit(bytes, maskAt, e.width, x, y);
                // Qt's reader applies the AND mask to paletted images only; 24-bit ones come
                // back opaque, so for those just the colours are compared.
                if (e.bitsPerPixel == 4) {
                    ASSERT_EQ(qAlpha(seen), transparent ? 0 : 255) << x << "," << y;
                }
                // The colour beneath a masked pixel is not shown, so it is not compared.
                if (transparent)
                    continue;
                const QRgb stored = e.bitsPerPixel == 4 ? paletteColour(bytes, paletteAt, colourAt, e.width, x, y)
                                                        : storedPixel(bytes, colourAt, e.width, e.height, 24, x, y);
                ASSERT_EQ(seen & 0xFFFFFF, stored & 0xFFFFFF) << x << "," << y;
            }
        }
    }
}

class ApplicationIconPng : public testing::TestWithParam<int> {};

TEST_P(ApplicationIconPng, IsARoundGlyphOnATransparentSquare)
{
    const int size = GetParam();
    const QImage icon = QImage::fromData(readPicture("satlook-" + std::to_string(size) + ".png"), "PNG");
    // Also catches a file that is absent or unreadable, as the empty image has size 0 by 0.
    ASSERT_EQ(icon.size(), QSize(size, size));
    ASSERT_TRUE(icon.hasAlphaChannel());
    // Two opposite corners and the centre stand for the round shape: clear outside, fully opaque
    // in the middle.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

// The sizes 16, 32 and 64 are also the ones the icon file is compared with, so those PNG files
// serve two tests. The size itself becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Pictures, ApplicationIconPng, testing::Values(16, 32, 48, 64, 128, 256),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
