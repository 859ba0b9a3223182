#include "app/resources/Templates.h"

#include "ui/ResourceIds.h"

#include <map>

namespace app {

namespace {

using platform::ui::DialogItem;
using platform::ui::DialogRect;
using platform::ui::DialogTemplate;
using platform::ui::TemplateField;
using namespace resource_ids;

constexpr std::uint32_t kPageStyle = 0x90C00040;
constexpr std::uint32_t kPageExStyle = 0x80040000;
// Left-aligned label that does not wrap.
constexpr std::uint32_t kLabel = 0x5002000C;
// Drop-down list, not editable, with vertical scroll bar and tab stop.
constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kPushButton = 0x50010000;
constexpr std::uint32_t kPushButtonDisabled = 0x58010000;
// Multi-line read-only log: wants Return, scrolls horizontally, vertical scroll bar, border.
constexpr std::uint32_t kLogEdit = 0x50B11884;
// One-line entry: border, tab stop, scrolls horizontally.
constexpr std::uint32_t kLineEdit = 0x50810080;

DialogItem Item(std::uint16_t id, std::uint16_t atom, std::uint32_t style, DialogRect rect, const QString& text = {},
                const QStringList& initialData = {})
{
    DialogItem item;
    item.style = style;
    item.rect = rect;
    item.id = id;
    item.cls = TemplateField::Ordinal(atom);
    item.title = TemplateField::Text(text);
    item.initialData = initialData;
    return item;
}

DialogItem Label(std::uint16_t id, DialogRect rect, const QString& text = {})
{
    return Item(id, platform::ui::kClassStatic, kLabel, rect, text);
}

DialogTemplate Page(const QString& title, int width, int height, std::vector<DialogItem> items)
{
    DialogTemplate page;
    page.style = kPageStyle;
    page.exStyle = kPageExStyle;
    page.frame = {0, 0, width, height};
    page.title = title;
    page.items = std::move(items);
    return page;
}

// Setup: rectangles of the eight controls in template order.
struct SetupRects {
    DialogRect port, portLabel, baud, baudLabel, scan, startStop, coldStart, log;
};

DialogTemplate SetupPage(int width, int height, const SetupRects& r, const QStringList& baudRates = {})
{
    using namespace platform::ui;
    return Page(QStringLiteral("Setup"), width, height,
                {Item(setup::kPortList, kClassComboBox, kDropList, r.port),
                 Label(setup::kPortLabel, r.portLabel, QStringLiteral("COM Port:")),
                 Item(setup::kBaudList, kClassComboBox, kDropList, r.baud, {}, baudRates),
                 Label(setup::kBaudLabel, r.baudLabel, QStringLiteral("Baud Rate:")),
                 Item(setup::kScan, kClassButton, kPushButton, r.scan, QStringLiteral("Scan")),
                 Item(setup::kStartStop, kClassButton, kPushButton, r.startStop),
                 Item(setup::kColdStart, kClassButton, kPushButtonDisabled, r.coldStart, QStringLiteral("Cold Start")),
                 Item(setup::kLog, kClassEdit, kLogEdit, r.log)});
}

// GPS Info: each value static comes just ahead of its label.
struct InfoRects {
    DialogRect date, dateLabel, time, timeLabel, speed, speedLabel, course, courseLabel, fix, fixLabel, lat, latLabel,
        lon, lonLabel, altitude, altitudeLabel, pdop, pdopLabel;
};

DialogTemplate InfoPage(int width, int height, const InfoRects& r)
{
    return Page(QStringLiteral("GPS Info"), width, height,
                {Label(info::kDate, r.date), Label(info::kDateLabel, r.dateLabel, QStringLiteral("Date:")),
                 Label(info::kTime, r.time), Label(info::kTimeLabel, r.timeLabel, QStringLiteral("Time:")),
                 Label(info::kSpeed, r.speed), Label(info::kSpeedLabel, r.speedLabel, QStringLiteral("Speed:")),
                 Label(info::kCourse, r.course), Label(info::kCourseLabel, r.courseLabel, QStringLiteral("Course:")),
                 Label(info::kFix, r.fix), Label(info::kFixLabel, r.fixLabel, QStringLiteral("Fix:")),
                 Label(info::kLatitude, r.lat), Label(info::kLatitudeLabel, r.latLabel, QStringLiteral("Lat:")),
                 Label(info::kLongitude, r.lon), Label(info::kLongitudeLabel, r.lonLabel, QStringLiteral("Lon:")),
                 Label(info::kAltitude, r.altitude),
                 Label(info::kAltitudeLabel, r.altitudeLabel, QStringLiteral("Altitude:")), Label(info::kPdop, r.pdop),
                 Label(info::kPdopLabel, r.pdopLabel, QStringLiteral("PDOP:"))});
}

struct AboutRects {
    DialogRect version, holder, noticeLabel, noticeEnd, web;
};

DialogTemplate AboutPage(int width, int height, const AboutRects& r)
{
    return Page(QStringLiteral("About"), width, height,
                {Label(about::kVersion, r.version, QStringLiteral("Satlook version 3.0.7.621")),
                 Label(about::kHolder, r.holder, QStringLiteral("Zelmor Technology 2007")),
                 Label(about::kNoticeLabel, r.noticeLabel, QStringLiteral("Copyright")),
                 Label(about::kNoticeEnd, r.noticeEnd, QStringLiteral("All rights reserved.")),
                 Label(about::kWeb, r.web, QStringLiteral("www.zelmor.example"))});
}

// Field: each figure's label comes just ahead of its value; the pictures stand beside and below
// the figures, where the page draws them.
struct FieldRects {
    DialogRect ttffLabel, ttff, cep50Label, cep50, cep95Label, cep95, drmsLabel, drms, verticalLabel, vertical,
        samplesLabel, samples, fixShareLabel, fixShare, reference, apply, reset, useMean;
};

// The seven figure rows from `top`, `pitch` units apart: labels at x 4, values at x 36.
FieldRects FieldFigures(int top, int pitch)
{
    FieldRects r;
    DialogRect* rows[][2] = {{&r.ttffLabel, &r.ttff},         {&r.cep50Label, &r.cep50},
                             {&r.cep95Label, &r.cep95},       {&r.drmsLabel, &r.drms},
                             {&r.verticalLabel, &r.vertical}, {&r.samplesLabel, &r.samples},
                             {&r.fixShareLabel, &r.fixShare}};
    int y = top;
    for (auto& [label, value] : rows) {
        *label = {4, y, 32, 8};
        *value = {36, y, 30, 8};
        y += pitch;
    }
    return r;
}

FieldRects FieldControls(FieldRects r, DialogRect reference, DialogRect apply, DialogRect reset, DialogRect useMean)
{
    r.reference = reference;
    r.apply = apply;
    r.reset = reset;
    r.useMean = useMean;
    return r;
}

DialogTemplate FieldPage(int width, int height, const FieldRects& r)
{
    using namespace platform::ui;
    return Page(
        QStringLiteral("Field"), width, height,
        {Label(field::kTtffLabel, r.ttffLabel, QStringLiteral("TTFF:")), Label(field::kTtff, r.ttff),
         Label(field::kCep50Label, r.cep50Label, QStringLiteral("CEP50:")), Label(field::kCep50, r.cep50),
         Label(field::kCep95Label, r.cep95Label, QStringLiteral("CEP95:")), Label(field::kCep95, r.cep95),
         Label(field::kDrmsLabel, r.drmsLabel, QStringLiteral("2DRMS:")), Label(field::kDrms, r.drms),
         Label(field::kVerticalLabel, r.verticalLabel, QStringLiteral("Vertical:")),
         Label(field::kVertical, r.vertical), Label(field::kSamplesLabel, r.samplesLabel, QStringLiteral("Samples:")),
         Label(field::kSamples, r.samples), Label(field::kFixShareLabel, r.fixShareLabel, QStringLiteral("Fix share:")),
         Label(field::kFixShare, r.fixShare), Item(field::kReference, kClassEdit, kLineEdit, r.reference),
         Item(field::kApplyReference, kClassButton, kPushButton, r.apply, QStringLiteral("Set")),
         Item(field::kReset, kClassButton, kPushButton, r.reset, QStringLiteral("Reset")),
         Item(field::kUseMean, kClassButton, kPushButton, r.useMean, QStringLiteral("Use mean as reference"))});
}

std::map<int, DialogTemplate> BuildTemplates()
{
    std::map<int, DialogTemplate> templates;
    // The Setup page is created from its portrait template, whose baud list brings its entries.
    const QStringList baudRates = {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                                   QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
                                   QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
    templates.emplace(kSetupTemplates.portrait, SetupPage(137, 146,
                                                          {{42, 3, 91, 89},
                                                           {4, 5, 34, 8},
                                                           {42, 16, 91, 89},
                                                           {4, 18, 37, 8},
                                                           {4, 32, 40, 12},
                                                           {47, 32, 40, 12},
                                                           {93, 32, 40, 12},
                                                           {4, 47, 129, 85}},
                                                          baudRates));
    templates.emplace(kSetupTemplates.landscape, SetupPage(183, 99,
                                                           {{39, 3, 56, 89},
                                                            {4, 5, 34, 8},
                                                            {137, 3, 42, 89},
                                                            {99, 5, 37, 8},
                                                            {4, 18, 42, 12},
                                                            {49, 18, 42, 12},
                                                            {137, 18, 42, 12},
                                                            {4, 32, 175, 59}}));
    templates.emplace(kSetupTemplates.square, SetupPage(137, 99,
                                                        {{42, 3, 91, 89},
                                                         {4, 5, 34, 8},
                                                         {42, 16, 91, 89},
                                                         {4, 18, 37, 8},
                                                         {4, 32, 40, 12},
                                                         {47, 32, 40, 12},
                                                         {93, 32, 40, 12},
                                                         {4, 47, 129, 44}}));

    templates.emplace(kGpsInfoTemplates.portrait, InfoPage(137, 133,
                                                           {{23, 5, 44, 8},
                                                            {4, 5, 18, 8},
                                                            {24, 15, 36, 8},
                                                            {4, 15, 19, 8},
                                                            {28, 25, 38, 8},
                                                            {4, 25, 24, 8},
                                                            {30, 35, 36, 8},
                                                            {4, 35, 26, 8},
                                                            {17, 45, 27, 8},
                                                            {4, 45, 13, 8},
                                                            {19, 55, 48, 8},
                                                            {4, 55, 13, 8},
                                                            {20, 65, 47, 8},
                                                            {4, 65, 15, 8},
                                                            {32, 75, 34, 8},
                                                            {4, 75, 27, 8},
                                                            {27, 85, 20, 8},
                                                            {4, 85, 22, 8}}));
    templates.emplace(kGpsInfoTemplates.landscape, InfoPage(183, 94,
                                                            {{23, 5, 44, 8},
                                                             {4, 5, 18, 8},
                                                             {24, 14, 36, 8},
                                                             {4, 14, 19, 8},
                                                             {28, 23, 38, 8},
                                                             {4, 23, 24, 8},
                                                             {30, 32, 36, 8},
                                                             {4, 32, 26, 8},
                                                             {17, 41, 27, 8},
                                                             {4, 41, 13, 8},
                                                             {19, 50, 50, 8},
                                                             {4, 50, 13, 8},
                                                             {20, 59, 52, 8},
                                                             {4, 59, 15, 8},
                                                             {32, 68, 34, 8},
                                                             {4, 68, 27, 8},
                                                             {27, 77, 20, 8},
                                                             {4, 77, 22, 8}}));
    templates.emplace(kGpsInfoTemplates.square, InfoPage(137, 94,
                                                         {{23, 5, 44, 8},
                                                          {4, 5, 18, 8},
                                                          {24, 14, 36, 8},
                                                          {4, 14, 19, 8},
                                                          {28, 23, 38, 8},
                                                          {4, 23, 24, 8},
                                                          {30, 32, 36, 8},
                                                          {4, 32, 26, 8},
                                                          {17, 41, 27, 8},
                                                          {4, 41, 13, 8},
                                                          {19, 50, 50, 8},
                                                          {4, 50, 13, 8},
                                                          {20, 59, 52, 8},
                                                          {4, 59, 15, 8},
                                                          {107, 50, 27, 8},
                                                          {79, 50, 27, 8},
                                                          {102, 59, 19, 8},
                                                          {79, 59, 22, 8}}));

    templates.emplace(
        kAboutTemplates.portrait,
        AboutPage(137, 133, {{7, 31, 85, 8}, {7, 51, 117, 8}, {7, 43, 38, 8}, {7, 59, 69, 8}, {7, 71, 91, 8}}));
    templates.emplace(
        kAboutTemplates.landscape,
        AboutPage(183, 94, {{7, 31, 85, 8}, {39, 43, 117, 8}, {7, 43, 38, 8}, {7, 51, 69, 8}, {7, 63, 91, 8}}));
    templates.emplace(
        kAboutTemplates.square,
        AboutPage(137, 94, {{7, 31, 85, 8}, {7, 51, 117, 8}, {7, 43, 38, 8}, {7, 59, 69, 8}, {7, 71, 91, 8}}));

    // Within the largest frames of the other pages, so that the sheet keeps its size.
    templates.emplace(kFieldTemplates.portrait,
                      FieldPage(137, 146,
                                FieldControls(FieldFigures(4, 10), {4, 115, 95, 12}, {102, 115, 31, 12},
                                              {4, 130, 40, 12}, {47, 130, 86, 12})));
    templates.emplace(kFieldTemplates.landscape,
                      FieldPage(183, 99,
                                FieldControls(FieldFigures(3, 9), {4, 69, 95, 12}, {102, 69, 31, 12}, {136, 69, 43, 12},
                                              {4, 84, 86, 12})));
    templates.emplace(kFieldTemplates.square,
                      FieldPage(137, 99,
                                FieldControls(FieldFigures(3, 9), {4, 69, 95, 12}, {102, 69, 31, 12}, {4, 84, 40, 12},
                                              {47, 84, 86, 12})));
    return templates;
}

} // namespace

const DialogTemplate* FindTemplate(int id)
{
    static const std::map<int, DialogTemplate> templates = BuildTemplates();
    const auto found = templates.find(id);
    return found == templates.end() ? nullptr : &found->second;
}

} // namespace app
