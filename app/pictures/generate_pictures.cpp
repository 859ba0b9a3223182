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
#include "image_files.h"
#include "pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>
#include <exception>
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

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

std::vector<OutputFile> allFiles()
{
    std::vector<OutputFile> files;
    for (const SkySize& sky : kSkies)
        files.push_back({sky.fileName, encodeBmp(skyPicture(sky.side), sky.bitsPerPixel)});
    files.push_back({"logo128.bmp", encodeBmp(makerLogo(), 24)});
    for (int size : kIconSizes)
        files.push_back({QStringLiteral("satlook-%1.png").arg(size), encodePng(applicationIcon(size))});
    files.push_back({"satlook.ico", encodeIco({{applicationIcon(16), 32},
                                               {applicationIcon(32), 24},
                                               {applicationIcon(64), 32}})});
    files.push_back({"setup.ico", encodeIco({{launcherIcon(32), 4}, {launcherIcon(16), 4}})});
    return files;
}

bool writeFile(const QString& path, const QByteArray& bytes)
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
QImage skyWithPlot(const QImage& sky, int scale)
{
    const int w = sky.width() * scale - scale + 1;
    QImage plot = sky.scaled(w, w, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    QPainter painter(&plot);
    const int r = w / 2;
    const int edge = 7 * scale;
    const int step = (r - edge) / 3;
    painter.setPen(QColor(192, 192, 192));
    for (int k = 0; k < 3; ++k) {
        const int a = edge - 1 + k * step;
        const int b = 2 * r - edge + 2 - k * step;
        painter.drawEllipse(QRect(a, a, b - a, b - a));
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

QImage preview()
{
    QImage sheet(900, 780, QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    int x = 8;
    for (const SkySize& sky : kSkies) {
        const QImage picture = skyPicture(sky.side);
        painter.drawImage(x, 8, picture);
        painter.drawImage(x, 140, skyWithPlot(picture, 1));
        painter.drawImage(x, 270, skyWithPlot(picture, 2));
        x += 2 * sky.side + 24;
    }
    const QImage logo = makerLogo();
    painter.drawImage(8, 530, logo);
    painter.drawImage(130, 530, logo.scaled(222, 74));
    painter.drawImage(370, 530, logo.scaled(444, 148));
    x = 8;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        painter.drawImage(x, 690 - size / 2, applicationIcon(size).scaled(size < 128 ? size : size / 2, size < 128 ? size : size / 2));
        x += (size < 128 ? size : size / 2) + 8;
    }
    x += 20;
    for (int size : {32, 16}) {
        const QImage icon = launcherIcon(size);
        painter.drawImage(x, 690, icon);
        painter.drawImage(x, 730, icon.scaled(icon.size() * (64 / size) / 2));
        painter.drawImage(x + 40, 690 - 40, icon.scaled(icon.size() * (128 / size)));
        x += 180;
    }
    painter.drawImage(x, 610, applicationIcon(16).scaled(128, 128));
    return sheet;
}

}  // namespace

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
        for (const OutputFile& file : allFiles()) {
            if (!writeFile(folder.filePath(file.name), file.bytes))
                return 1;
        }
        if (withPreview) {
            // Lettering in the preview needs the font database, hence an application object;
            // the offscreen platform needs no display.
            int appArgc = 3;
            char platformOption[] = "-platform", platform[] = "offscreen";
            char* appArgv[] = {argv[0], platformOption, platform, nullptr};
            const QGuiApplication application(appArgc, appArgv);
            if (!writeFile(QString::fromLocal8Bit(argv[3]), encodePng(preview())))
                return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "satlook-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
