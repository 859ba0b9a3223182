#include "app/resources/SatlookResources.h"

#include "gps/DemoSentences.h"
#include "platform/ui/DialogTemplate.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

struct TemplateCase {
    int id;
    const char* title;
    int width, height;
    std::vector<int> ids; // template order
};

const std::vector<int> kSetupIds = {1013, 200, 1009, 1002, 1014, 1011, 1012, 1000};
const std::vector<int> kInfoIds = {201, 200, 1010, 1002, 1011, 1003, 1012, 1004, 1013,
                                   1005, 1016, 1008, 1017, 1009, 1018, 1006, 1015, 1007};
const std::vector<int> kAboutIds = {1002, 1004, 1003, 1005, 1006};

} // namespace

TEST(Templates, HeaderFrameAndControlOrderOfAllNine)
{
    const TemplateCase cases[] = {
        {102, "Setup", 137, 146, kSetupIds},   {103, "Setup", 183, 99, kSetupIds},
        {104, "Setup", 137, 99, kSetupIds},    {113, "GPS Info", 137, 133, kInfoIds},
        {111, "GPS Info", 183, 94, kInfoIds},  {112, "GPS Info", 137, 94, kInfoIds},
        {107, "About", 137, 133, kAboutIds},   {105, "About", 183, 94, kAboutIds},
        {106, "About", 137, 94, kAboutIds},
    };
    const app::CSatlookResources module;
    for (const auto& c : cases) {
        const DialogTemplate* dialog = module.Template(c.id);
        ASSERT_NE(dialog, nullptr) << c.id;
        EXPECT_EQ(dialog->style, 0x90C00040u) << c.id;
        EXPECT_EQ(dialog->exStyle, 0x80040000u) << c.id;
        EXPECT_EQ(dialog->faceName, "System") << c.id;
        EXPECT_EQ(dialog->pointSize, 9) << c.id;
        EXPECT_EQ(dialog->title, c.title) << c.id;
        EXPECT_TRUE(dialog->menu.text.isEmpty() && !dialog->menu.IsOrdinal()) << c.id;
        EXPECT_TRUE(dialog->windowClass.text.isEmpty() && !dialog->windowClass.IsOrdinal()) << c.id;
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
        {102, 1013, kClassComboBox, 0x50210003, {42, 3, 91, 89}, ""},
        {103, 1013, kClassComboBox, 0x50210003, {39, 3, 56, 89}, ""},
        {102, 200, kClassStatic, 0x5002000C, {4, 5, 34, 8}, "COM Port:"},
        {103, 1009, kClassComboBox, 0x50210003, {137, 3, 42, 89}, ""},
        {104, 1002, kClassStatic, 0x5002000C, {4, 18, 37, 8}, "Baud Rate:"},
        {103, 1014, kClassButton, 0x50010000, {4, 18, 42, 12}, "Scan"},
        {102, 1011, kClassButton, 0x50010000, {47, 32, 40, 12}, ""},
        {103, 1012, kClassButton, 0x58010000, {137, 18, 42, 12}, "Cold Start"},
        {102, 1000, kClassEdit, 0x50B11884, {4, 47, 129, 85}, ""},
        {103, 1000, kClassEdit, 0x50B11884, {4, 32, 175, 59}, ""},
        {104, 1000, kClassEdit, 0x50B11884, {4, 47, 129, 44}, ""},
        {113, 201, kClassStatic, 0x5002000C, {23, 5, 44, 8}, ""},
        {113, 1006, kClassStatic, 0x5002000C, {4, 75, 27, 8}, "Altitude:"},
        {111, 1017, kClassStatic, 0x5002000C, {20, 59, 52, 8}, ""},
        {112, 1018, kClassStatic, 0x5002000C, {107, 50, 27, 8}, ""},
        {112, 1015, kClassStatic, 0x5002000C, {102, 59, 19, 8}, ""},
        {112, 1007, kClassStatic, 0x5002000C, {79, 59, 22, 8}, "PDOP:"},
        {107, 1002, kClassStatic, 0x5002000C, {7, 31, 85, 8}, "Satlook version 3.0.7.621"},
        {105, 1004, kClassStatic, 0x5002000C, {39, 43, 117, 8}, nullptr},
        {106, 1006, kClassStatic, 0x5002000C, {7, 71, 91, 8}, nullptr},
    };
    const app::CSatlookResources module;
    for (const auto& c : cases) {
        const DialogTemplate* dialog = module.Template(c.templateId);
        ASSERT_NE(dialog, nullptr);
        const auto item = std::find_if(dialog->items.begin(), dialog->items.end(),
                                       [&](const DialogItem& i) { return i.id == c.id; });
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
    for (const auto& set : {std::vector<int>{102, 103, 104}, {113, 111, 112}, {107, 105, 106}}) {
        const DialogTemplate* first = module.Template(set[0]);
        for (const int id : set) {
            const DialogTemplate* other = module.Template(id);
            for (std::size_t i = 0; i < first->items.size(); ++i) {
                EXPECT_EQ(other->items[i].title.text, first->items[i].title.text) << id;
                EXPECT_EQ(other->items[i].style, first->items[i].style) << id;
                EXPECT_EQ(other->items[i].initialData, other->items[i].id == 1009 && id == 102 ? baud : QStringList())
                    << id << "/" << other->items[i].id;
            }
        }
    }
}

TEST(Strings, TableTexts)
{
    const std::pair<int, QString> cases[] = {
        {128, "Satlook 3.0"},
        {129, "Start GPS"},
        {130, "Stop GPS"},
        {131, "NWSE"},
        {132, QString::fromUtf8("%d\xC2\xB0%d'%d\"")},
        {133, "%.1f km/h"},
        {134, QString::fromUtf8("%d\xC2\xB0")},
        {135, "N\nNE\nE\nSE\nS\nSW\nW\nNW"},
        {151, QString::fromStdU16String(std::u16string(kDemoGga))},
        {152, QString::fromStdU16String(std::u16string(kDemoGsa))},
        {153, QString::fromStdU16String(std::u16string(kDemoGsv1))},
        {154, QString::fromStdU16String(std::u16string(kDemoGsv2))},
        {155, QString::fromStdU16String(std::u16string(kDemoGsv3))},
        {156, QString::fromStdU16String(std::u16string(kDemoRmc))},
        {5010, "Can not open port."},
        {5011, "GPS not found."},
        {5012, "Do you want to try again?"},
        {0, ""},
        {127, ""},
        {157, ""},
    };
    const app::CSatlookResources module;
    for (const auto& [id, text] : cases)
        EXPECT_EQ(module.String(id), text) << id;
    EXPECT_TRUE(module.String(151).startsWith("$GPGGA,"));
    EXPECT_TRUE(module.String(156).startsWith("$GPRMC,"));
}

TEST(Pictures, LogoSkiesAndIconAtTheirSizes)
{
    const std::pair<int, QSize> cases[] = {
        {128, {111, 37}}, {141, {121, 121}}, {142, {105, 105}}, {143, {79, 79}}};
    const app::CSatlookResources module;
    for (const auto& [id, size] : cases)
        EXPECT_EQ(module.Picture(id).size(), size) << id;
    EXPECT_TRUE(module.Picture(140).isNull());
    EXPECT_FALSE(module.Icon(128).isNull());
    EXPECT_TRUE(module.Icon(129).isNull());
}
