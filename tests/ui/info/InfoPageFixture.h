#pragma once

#include "app/resources/SatlookResources.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/GpsData.h"
#include "gps/sky/NmeaDecoder.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The program's templates and strings, with each sky background replaced by one plain colour so
// that every pixel of a drawing can be told apart, and the compass letters replaceable.
class PlainSkyModule : public platform::ui::ResourceModule {
public:
    static constexpr QRgb kSkyColor = 0xFF2060A0;

    std::optional<QString> compassLetters; // replaces the compass letters string when set

    QString String(int id) const override
    {
        if (id == resource_ids::strings::kCompassLetters && compassLetters)
            return *compassLetters;
        return m_program.String(id);
    }
    QImage Picture(int id) const override
    {
        const QImage original = m_program.Picture(id);
        using namespace resource_ids::pictures;
        if (id != kSkyPortrait && id != kSkyLandscape && id != kSkySquare)
            return original;
        const int side = id == kSkyPortrait ? 121 : id == kSkyLandscape ? 105 : 79;
        QImage plain(side, side, QImage::Format_RGB32);
        plain.fill(kSkyColor);
        return plain;
    }
    QIcon Icon(int id) const override { return m_program.Icon(id); }
    const platform::ui::DialogTemplate* Template(int id) const override { return m_program.Template(id); }

private:
    app::CSatlookResources m_program;
};

// The record after the six built-in demonstration sentences.
inline GpsData DecodedDemoRecord()
{
    GpsData data{};
    for (const std::u16string_view line : {kDemoGga, kDemoGsa, kDemoGsv1, kDemoGsv2, kDemoGsv3, kDemoRmc})
        EXPECT_NE(DecodeSentence(line, data, nullptr), 0)
            << QString::fromStdU16String(std::u16string(line)).toStdString();
    return data;
}

// The smallest rectangle holding every pixel of this colour inside the area; null when none.
inline QRect InkBox(const QImage& image, QRgb color, QRect area)
{
    area = area.intersected(image.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == color)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// Where the framework's centred text puts the ink of this text centred at (x, y).
inline QRect CentredTextInk(const QString& text, int x, int y, bool outline)
{
    QImage blank = platform::ui::CreateSurface({300, 300});
    {
        QPainter painter(&blank);
        platform::ui::PrepareSurfacePainter(painter);
        painter.setPen(QColor(0, 255, 0));
        platform::ui::DrawCenteredText(painter, text, x + 20, y + 20, outline);
    }
    return InkBox(blank, 0xFF00FF00, blank.rect()).translated(-20, -20);
}

// A GPS Info page whose window exists, on a screen of the given size.
class InfoPageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        page.reset();
        platform::ui::SetScreenSizeOverride(std::nullopt);
    }

    CStatusPpg& OpenPage(QSize screen)
    {
        platform::ui::SetScreenSizeOverride(screen);
        page = std::make_unique<CStatusPpg>(module);
        page->CreatePageWindow();
        return *page;
    }

    PlainSkyModule module;
    std::unique_ptr<CStatusPpg> page;
};
