// satlook-pictures: draws the program's pictures and writes them into a folder.
//
//   satlook-pictures OUTPUT_FOLDER [--preview PREVIEW.png]
//
// Writes the sky plot backgrounds (sky141.bmp 121x121 24 bpp, sky142.bmp 105x105 32 bpp,
// sky143.bmp 79x79 24 bpp), the maker's logo (logo128.bmp 111x37 24 bpp), the application icon
// (satlook-N.png for N = 16, 32, 48, 64, 128, 256, and satlook.ico with 16x16 32 bpp, 32x32
// 24 bpp and 64x64 32 bpp) and the launcher icon (setup.ico, 32x32 and 16x16 at 16 colours).
// The output depends on nothing but this source, so the committed files can be checked against
// a fresh run. The optional preview shows every picture at 1x and 2x, the sky pictures with the
// plot's rings, cross and labels over them; it is for looking at, not for shipping.
#include "ImageFiles.h"
#include "Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace pictures;

namespace {

struct SkySize {
    const char* fileName;
    int side;
    int bitsPerPixel;
};

constexpr SkySize kSkies[] = {
    {"sky141.bmp", 121, 24},
    {"sky142.bmp", 105, 32},
    {"sky143.bmp", 79, 24},
};
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

struct OutputFile {
    QString name;
    QByteArray bytes;
};

QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

std::vector<OutputFile> AllFiles()
{
    std::vector<OutputFile> files;
    for (const SkySize& sky : kSkies)
        files.push_back({sky.fileName, EncodeBmp(SkyPicture(sky.side), sky.bitsPerPixel)});
    files.push_back({"logo128.bmp", EncodeBmp(MakerLogo(), 24)});
    for (int size : kIconSizes)
        files.push_back({QStringLiteral("satlook-%1.png").arg(size), EncodePng(ApplicationIcon(size))});
    files.push_back(
        {"satlook.ico", EncodeIco({{ApplicationIcon(16), 32}, {ApplicationIcon(32), 24}, {ApplicationIcon(64), 32}})});
    files.push_back({"setup.ico", EncodeIco({{LauncherIcon(32), 4}, {LauncherIcon(16), 4}})});
    return files;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "satlook-pictures: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// The sky picture stretched to the plot's side at scale s, with the plot's rings, cross, grey
// compass letters and a few satellite numbers drawn over it the way the GPS Info page does.
QImage SkyWithPlot(const QImage& sky, int scale)
{
    const int w = sky.width() * scale - scale + 1;
    QImage plot = sky.scaled(w, w, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&plot);
    const int r = w / 2;
    const int edge = 7 * scale;
    const int step = (r - edge) / 3;
    painter.setPen(QColor(192, 192, 192));
    for (int k = 0; k < 3; ++k) {
        // Bounding box from a to b with b excluded; QPainter's ellipse covers width + 1 pixels.
        const int a = edge - 1 + k * step;
        const int b = 2 * r - edge + 2 - k * step;
        painter.drawEllipse(QRect(a, a, b - a - 1, b - a - 1));
    }
    painter.drawLine(r, edge - 1, r, 2 * r - edge);
    painter.drawLine(edge - 1, r, 2 * r - edge, r);
    QFont font = painter.font();
    font.setPixelSize(11 * scale);
    painter.setFont(font);
    const auto outlined = [&](const QString& text, int x, int y, QColor colour) {
        const QRect box = painter.fontMetrics().boundingRect(text);
        const QPoint at(x - box.width() / 2, y + painter.fontMetrics().ascent() - box.height() / 2);
        painter.setPen(Qt::white);
        for (QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            painter.drawText(at + d, text);
        painter.setPen(colour);
        painter.drawText(at, text);
    };
    const QColor grey(128, 128, 128);
    outlined("N", r + 1, edge, grey);
    outlined("W", edge + 1, r, grey);
    outlined("S", r + 1, 2 * r - edge, grey);
    outlined("E", 2 * r - edge + 1, r, grey);
    outlined("07", r + r / 3, r - r / 2, Qt::black);
    outlined("20", r - r / 2, r + r / 2, Qt::red);
    outlined("13", r + r / 4, r + r / 2 + 4 * scale, Qt::black);
    return plot;
}

// A sheet of the files as written (decoded again, so it shows exactly what ships): each sky
// picture bare and under the plot at 1x, then under the plot at 2x; the logo at 1x, 2x and
// enlarged; the application icons; the launcher icons at 1x and enlarged.
QImage Preview(const std::vector<OutputFile>& files)
{
    const auto picture = [&](const QString& name) {
        for (const OutputFile& file : files) {
            if (file.name == name)
                return QImage::fromData(file.bytes);
        }
        throw std::runtime_error("no picture " + name.toStdString());
    };
    const auto iconImages = [&](const QString& name) {
        std::vector<QImage> images;
        for (const OutputFile& file : files) {
            if (file.name == name) {
                QByteArray bytes = file.bytes;
                QBuffer buffer(&bytes);
                QImageReader reader(&buffer, "ico");
                for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
                    images.push_back(reader.read());
            }
        }
        return images;
    };
    const int enlarged = 4;
    QImage sheet(1000, 1160, QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    int x = 8;
    for (const SkySize& sky : kSkies) {
        const QImage bare = picture(sky.fileName);
        painter.drawImage(x, 8, bare);
        painter.drawImage(x + sky.side + 8, 8, SkyWithPlot(bare, 1));
        painter.drawImage(x, 140, SkyWithPlot(bare, 2));
        x += 2 * sky.side + 40;
    }
    const QImage logo = picture("logo128.bmp");
    painter.drawImage(8, 400, logo);
    painter.drawImage(8, 450, logo.scaled(logo.size() * 2));
    painter.drawImage(240, 400, logo.scaled(logo.size() * enlarged));
    x = 8;
    for (int size : kIconSizes) {
        painter.drawImage(x, 560, picture(QStringLiteral("satlook-%1.png").arg(size)));
        x += size + 8;
    }
    x = 8;
    for (const auto& name : {"satlook.ico", "setup.ico"}) {
        for (const QImage& image : iconImages(name)) {
            painter.drawImage(x, 830, image);
            painter.drawImage(x, 830 + image.height() + 8, image.scaled(image.size() * enlarged));
            x += image.width() * enlarged + 16;
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    const bool withPreview = argc == 4 && QByteArray(argv[2]) == "--preview";
    if (argc != 2 && !withPreview) {
        std::fprintf(stderr, "usage: satlook-pictures OUTPUT_FOLDER [--preview PREVIEW.png]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "satlook-pictures: cannot create folder %s\n", argv[1]);
        return 1;
    }
    try {
        const std::vector<OutputFile> files = AllFiles();
        for (const OutputFile& file : files) {
            if (!WriteFile(folder.filePath(file.name), file.bytes))
                return 1;
        }
        if (withPreview) {
            // Lettering in the preview needs the font database, hence an application object;
            // the offscreen platform needs no display.
            int appArgc = 3;
            char platformOption[] = "-platform", platform[] = "offscreen";
            char* appArgv[] = {argv[0], platformOption, platform, nullptr};
            const QGuiApplication application(appArgc, appArgv);
            if (!WriteFile(QString::fromLocal8Bit(argv[3]), EncodePng(Preview(files))))
                return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "satlook-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
