#include "app/resources/SatlookResources.h"

#include "gps/receiver/DemoSentences.h"
#include "platform/ui/DialogTemplate.h"
#include "ui/ResourceIds.h"

#include <gtest/gtest.h>

using namespace platform::ui;
using namespace resource_ids;

namespace {

struct TemplateCase {
    int id;
    const char* title;
    int width, height;
    std::vector<int> ids; // template order
};

const std::vector<int> kSetupIds = {setup::kPortList, setup::kPortLabel, setup::kBaudList,  setup::kBaudLabel,
                                    setup::kScan,     setup::kStartStop, setup::kColdStart, setup::kLog};
const std::vector<int> kInfoIds = {info::kDate,      info::kDateLabel,      info::kTime,     info::kTimeLabel,
                                   info::kSpeed,     info::kSpeedLabel,     info::kCourse,   info::kCourseLabel,
                                   info::kFix,       info::kFixLabel,       info::kLatitude, info::kLatitudeLabel,
                                   info::kLongitude, info::kLongitudeLabel, info::kAltitude, info::kAltitudeLabel,
                                   info::kPdop,      info::kPdopLabel};
const std::vector<int> kAboutIds = {about::kVersion, about::kHolder, about::kNoticeLabel, about::kNoticeEnd,
                                    about::kWeb};
const std::vector<int> kFieldIds = {
    field::kTtffLabel,      field::kTtff,      field::kCep50Label,    field::kCep50,         field::kCep95Label,
    field::kCep95,          field::kDrmsLabel, field::kDrms,          field::kVerticalLabel, field::kVertical,
    field::kSamplesLabel,   field::kSamples,   field::kFixShareLabel, field::kFixShare,      field::kReference,
    field::kApplyReference, field::kReset,     field::kUseMean};

} // namespace

TEST(Templates, HeaderFrameAndControlOrderOfEveryTemplate)
{
    const TemplateCase cases[] = {
        {kSetupTemplates.portrait, "Setup", 137, 146, kSetupIds},
        {kSetupTemplates.landscape, "Setup", 183, 99, kSetupIds},
        {kSetupTemplates.square, "Setup", 137, 99, kSetupIds},
        {kGpsInfoTemplates.portrait, "GPS Info", 137, 133, kInfoIds},
        {kGpsInfoTemplates.landscape, "GPS Info", 183, 94, kInfoIds},
        {kGpsInfoTemplates.square, "GPS Info", 137, 94, kInfoIds},
        {kAboutTemplates.portrait, "About", 137, 133, kAboutIds},
        {kAboutTemplates.landscape, "About", 183, 94, kAboutIds},
        {kAboutTemplates.square, "About", 137, 94, kAboutIds},
        {kFieldTemplates.portrait, "Field", 137, 146, kFieldIds},
        {kFieldTemplates.landscape, "Field", 183, 99, kFieldIds},
        {kFieldTemplates.square, "Field", 137, 99, kFieldIds},
    };
    const app::CSatlookResources module;
    for (const auto& c : cases) {
        const DialogTemplate* dialog = module.Template(c.id);
        ASSERT_NE(dialog, nullptr) << c.id;
        EXPECT_EQ(dialog->style, 0x90C00040u) << c.id;
        EXPECT_EQ(dialog->exStyle, 0x80040000u) << c.id;
        EXPECT_EQ(dialog->title, c.title) << c.id;
        EXPECT_EQ(dialog->frame.cx, c.width) << c.id;
        EXPECT_EQ(dialog->frame.cy, c.height) << c.id;
        std::vector<int> ids;
        for (const DialogItem& item : dialog->items)
            ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids) << c.id;
    }
    for (const int missing : {0, 101, 108, 110, 114})
        EXPECT_EQ(module.Template(missing), nullptr) << missing;
}

struct ItemCase {
    int templateId;
    int id;
    std::uint16_t atom;
    std::uint32_t style;
    DialogRect rect;
    const char* text;
};

TEST(Templates, ControlsCarryClassStyleRectangleAndText)
{
    const ItemCase cases[] = {
        {kSetupTemplates.portrait, setup::kPortList, kClassComboBox, 0x50210003, {42, 3, 91, 89}, ""},
        {kSetupTemplates.landscape, setup::kPortList, kClassComboBox, 0x50210003, {39, 3, 56, 89}, ""},
        {kSetupTemplates.portrait, setup::kPortLabel, kClassStatic, 0x5002000C, {4, 5, 34, 8}, "COM Port:"},
        {kSetupTemplates.landscape, setup::kBaudList, kClassComboBox, 0x50210003, {137, 3, 42, 89}, ""},
        {kSetupTemplates.square, setup::kBaudLabel, kClassStatic, 0x5002000C, {4, 18, 37, 8}, "Baud Rate:"},
        {kSetupTemplates.landscape, setup::kScan, kClassButton, 0x50010000, {4, 18, 42, 12}, "Scan"},
        {kSetupTemplates.portrait, setup::kStartStop, kClassButton, 0x50010000, {47, 32, 40, 12}, ""},
        {kSetupTemplates.landscape, setup::kColdStart, kClassButton, 0x58010000, {137, 18, 42, 12}, "Cold Start"},
        {kSetupTemplates.portrait, setup::kLog, kClassEdit, 0x50B11884, {4, 47, 129, 85}, ""},
        {kSetupTemplates.landscape, setup::kLog, kClassEdit, 0x50B11884, {4, 32, 175, 59}, ""},
        {kSetupTemplates.square, setup::kLog, kClassEdit, 0x50B11884, {4, 47, 129, 44}, ""},
        {kGpsInfoTemplates.portrait, info::kDate, kClassStatic, 0x5002000C, {23, 5, 44, 8}, ""},
        {kGpsInfoTemplates.portrait, info::kAltitudeLabel, kClassStatic, 0x5002000C, {4, 75, 27, 8}, "Altitude:"},
        {kGpsInfoTemplates.landscape, info::kLongitude, kClassStatic, 0x5002000C, {20, 59, 52, 8}, ""},
        {kGpsInfoTemplates.square, info::kAltitude, kClassStatic, 0x5002000C, {107, 50, 27, 8}, ""},
        {kGpsInfoTemplates.square, info::kPdop, kClassStatic, 0x5002000C, {102, 59, 19, 8}, ""},
        {kGpsInfoTemplates.square, info::kPdopLabel, kClassStatic, 0x5002000C, {79, 59, 22, 8}, "PDOP:"},
        {kAboutTemplates.portrait,
         about::kVersion,
         kClassStatic,
         0x5002000C,
         {7, 31, 85, 8},
         "Satlook version 3.0.7.621"},
        {kAboutTemplates.landscape, about::kHolder, kClassStatic, 0x5002000C, {39, 43, 117, 8}, nullptr},
        {kAboutTemplates.square, about::kWeb, kClassStatic, 0x5002000C, {7, 71, 91, 8}, nullptr},
    };
    const app::CSatlookResources module;
    for (const auto& c : cases) {
        const DialogTemplate* dialog = module.Template(c.templateId);
        ASSERT_NE(dialog, nullptr);
        const auto item =
            std::find_if(dialog->items.begin(), dialog->items.end(), [&](const DialogItem& i) { return i.id == c.id; });
        ASSERT_NE(item, dialog->items.end()) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->cls.ordinal, c.atom) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->style, c.style) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->rect.x, c.rect.x) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->rect.y, c.rect.y) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->rect.cx, c.rect.cx) << c.templateId << "/" << c.id;
        EXPECT_EQ(item->rect.cy, c.rect.cy) << c.templateId << "/" << c.id;
        EXPECT_FALSE(item->title.IsOrdinal());
        if (c.text) {
            EXPECT_EQ(item->title.text, c.text) << c.templateId << "/" << c.id;
        } else {
            EXPECT_FALSE(item->title.text.isEmpty()) << "the maker's texts";
        }
    }
}

TEST(Templates, TheThreeTemplatesOfAPageShareTextsAndTheCreationTemplateBringsTheBaudEntries)
{
    const app::CSatlookResources module;
    const QStringList baud = {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};
    for (const TemplateSet& set : {kSetupTemplates, kGpsInfoTemplates, kAboutTemplates}) {
        const DialogTemplate* first = module.Template(set.portrait);
        for (const int id : {set.portrait, set.landscape, set.square}) {
            const DialogTemplate* other = module.Template(id);
            for (std::size_t i = 0; i < first->items.size(); ++i) {
                EXPECT_EQ(other->items[i].title.text, first->items[i].title.text) << id;
                EXPECT_EQ(other->items[i].style, first->items[i].style) << id;
                const bool baudList = other->items[i].id == setup::kBaudList && id == kSetupTemplates.portrait;
                EXPECT_EQ(other->items[i].initialData, baudList ? baud : QStringList())
                    << id << "/" << other->items[i].id;
            }
        }
    }
}

TEST(Strings, TableTexts)
{
    const std::pair<int, QString> cases[] = {
        {strings::kTitle, "Satlook 3.0"},
        {strings::kStartGps, "Start GPS"},
        {strings::kStopGps, "Stop GPS"},
        {strings::kCompassLetters, "NWSE"},
        {strings::kDegreesMinutesSeconds, QString::fromUtf8("%d\xC2\xB0%d'%d\"")},
        {strings::kKilometresPerHour, "%.1f km/h"},
        {strings::kDegrees, QString::fromUtf8("%d\xC2\xB0")},
        {strings::kCompassPoints, "N\nNE\nE\nSE\nS\nSW\nW\nNW"},
        {strings::kDemoGga, QString::fromStdU16String(std::u16string(kDemoGga))},
        {strings::kDemoGsa, QString::fromStdU16String(std::u16string(kDemoGsa))},
        {strings::kDemoGsv1, QString::fromStdU16String(std::u16string(kDemoGsv1))},
        {strings::kDemoGsv2, QString::fromStdU16String(std::u16string(kDemoGsv2))},
        {strings::kDemoGsv3, QString::fromStdU16String(std::u16string(kDemoGsv3))},
        {strings::kDemoRmc, QString::fromStdU16String(std::u16string(kDemoRmc))},
        {strings::kCannotOpenPort, "Can not open port."},
        {strings::kGpsNotFound, "GPS not found."},
        {strings::kTryAgain, "Do you want to try again?"},
        {0, ""},
        {127, ""},
        {157, ""},
    };
    const app::CSatlookResources module;
    for (const auto& [id, text] : cases)
        EXPECT_EQ(module.String(id), text) << id;
    EXPECT_TRUE(module.String(strings::kDemoGga).startsWith("$GPGGA,"));
    EXPECT_TRUE(module.String(strings::kDemoRmc).startsWith("$GPRMC,"));
}

TEST(Pictures, LogoSkiesAndIconAtTheirSizes)
{
    const std::pair<int, QSize> cases[] = {
        {strings::kTitle, {111, 37}}, {141, {121, 121}}, {142, {105, 105}}, {143, {79, 79}}};
    const app::CSatlookResources module;
    for (const auto& [id, size] : cases)
        EXPECT_EQ(module.Picture(id).size(), size) << id;
    EXPECT_TRUE(module.Picture(140).isNull());
    EXPECT_FALSE(module.Icon(pictures::kApplicationIcon).isNull());
    EXPECT_TRUE(module.Icon(129).isNull());
}
