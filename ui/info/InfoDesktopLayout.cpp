/*
 * Fills a page in the desktop layout with a block of figures about the current fix and computes
 * the areas for the sky plot and the signal bars. Attach creates the label, ShowRecord writes the
 * text built by InfoFigures into it, and Place measures that text together with the value fields
 * to divide up the page. Because Place takes the label's height from the text it holds at that
 * moment, ShowRecord has to run before it. The sky and bars rectangles are only computed here, and
 * they describe the current page only while Placed returns true.
 */
#include "ui/info/InfoDesktopLayout.h"

#include "gps/sky/InfoTexts.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/PropertyPage.h"
#include "ui/ResourceIds.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// Ids of the value fields' labels and of the fields.
constexpr int kLabelIds[] = {
    resource_ids::info::kDateLabel,   resource_ids::info::kTimeLabel,     resource_ids::info::kSpeedLabel,
    resource_ids::info::kCourseLabel, resource_ids::info::kFixLabel,      resource_ids::info::kAltitudeLabel,
    resource_ids::info::kPdopLabel,   resource_ids::info::kLatitudeLabel, resource_ids::info::kLongitudeLabel};
constexpr int kFieldIds[] = {
    resource_ids::info::kDate,   resource_ids::info::kTime,     resource_ids::info::kSpeed,
    resource_ids::info::kCourse, resource_ids::info::kFix,      resource_ids::info::kAltitude,
    resource_ids::info::kPdop,   resource_ids::info::kLatitude, resource_ids::info::kLongitude};

// The bars keep at least this share of the page's height, and this many text lines.
constexpr double kBarsShare = 0.18;
constexpr int kBarsLines = 6;

QString SignedDegrees(double degrees, const std::u16string& hemisphere, char16_t negative)
{
    // The sign is flipped, not forced, so degrees has to be an unsigned magnitude: 12.5 with "S"
    // gives -12.5. An empty hemisphere leaves the value as it is.
    const double value = !hemisphere.empty() && hemisphere.front() == negative ? -degrees : degrees;
    return QString::number(value, 'f', 7) + u'°';
}

QString UtcOffset(int biasMinutes)
{
    // The sign is chosen from the whole offset before it is split, since dividing -30 by 60 gives
    // 0 and would lose it. A bias of -330 gives UTC+05:30, one of 30 gives UTC−00:30.
    const int offset = -biasMinutes;
    return QStringLiteral("UTC%1%2:%3")
        .arg(QString(offset < 0 ? QChar(u'−') : QChar(u'+')))
        .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
        .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// "G 8/12  R 5/7": satellites used and in view of each system that has any in view.
QString UsedInView(const GpsData& record, bool allSystems)
{
    // Both arrays are indexed by the numeric value of GnssSystem, so those values must lie between
    // 0 and kGnssSystemCount - 1. The braces start every counter at zero.
    std::array<int, kGnssSystemCount> used{}, inView{};
    const auto count = [&](GnssSystem system, bool isUsed) {
        const auto index = static_cast<std::size_t>(system);
        ++inView[index];
        used[index] += isUsed ? 1 : 0;
    };
    if (allSystems) {
        for (const GnssSatellite& satellite : record.gnssSatellites)
            count(satellite.system, satellite.bUsed != 0);
    } else {
        // Entries with PRN 0 are empty slots. The system of the others is worked out from the
        // number by ClassifySatellite, starting from GPS.
        for (const SatelliteInfo& satellite : record.satellites) {
            if (satellite.nPrn != 0)
                count(ClassifySatellite(GnssSystem::Gps, satellite.nPrn).system, satellite.bUsed != 0);
        }
    }
    // Systems appear in the order of their enum values, whatever the order of the satellites.
    QStringList systems;
    for (int i = 0; i < kGnssSystemCount; ++i) {
        if (inView[static_cast<std::size_t>(i)] > 0) {
            systems.push_back(QStringLiteral("%1 %2/%3")
                                  .arg(QLatin1Char(SystemLetter(static_cast<GnssSystem>(i))))
                                  .arg(used[static_cast<std::size_t>(i)])
                                  .arg(inView[static_cast<std::size_t>(i)]));
        }
    }
    return systems.isEmpty() ? QStringLiteral("none") : systems.join(QStringLiteral("  "));
}

} // namespace

QString InfoFigures(const GpsData& record, bool allSystems, int biasMinutes)
{
    // The number of lines is fixed, the blank one included, so the label height that Place
    // measured still fits when later records change the values.
    const QStringList lines = {
        QStringLiteral("Latitude: %1").arg(SignedDegrees(record.dLatitude, record.strLatHemisphere, u'S')),
        QStringLiteral("Longitude: %1").arg(SignedDegrees(record.dLongitude, record.strLonHemisphere, u'W')),
        QStringLiteral("Altitude: %1 m").arg(record.dAltitude, 0, 'f', 1),
        QStringLiteral("HDOP: %1   VDOP: %2").arg(record.dHdop, 0, 'f', 2).arg(record.dVdop, 0, 'f', 2),
        QStringLiteral("Used/in view: %1").arg(UsedInView(record, allSystems)),
        QStringLiteral("Time shown: %1").arg(UtcOffset(biasMinutes)),
        QString(),
        QStringLiteral("Sky: black = used in the fix,"),
        QStringLiteral("red = in view, not used"),
    };
    return lines.join(u'\n');
}

void InfoDesktopLayout::Attach(platform::ui::CPropertyPage* page)
{
    // Removes the label of an earlier Attach, so that attaching again doesn't leave two on the
    // page.
    Detach();
    // The page is the label's Qt parent and deletes it with its other children. The pointer kept
    // here isn't cleared by that, so Detach has to run while the page still exists.
    m_figures = new QLabel(page);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setTextFormat(Qt::PlainText);
    m_figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_figures->hide();
}

void InfoDesktopLayout::Detach()
{
    delete m_figures;
    m_figures = nullptr;
    // The two areas keep their last values; this flag is what tells callers to stop using them.
    m_placed = false;
}

void InfoDesktopLayout::Place(const platform::ui::CPropertyPage& page)
{
    m_placed = m_figures && page.InDesktopLayout();
    if (!m_placed) {
        if (m_figures)
            m_figures->hide();
        return;
    }
    // The template's rectangles were measured for the page font: each value keeps a space after
    // its label in the desktop's, and room for its longest text.
    const QFontMetrics metrics(page.font());
    // Labels go first, then fields. An entry is null where the page has no control of that id,
    // hence the checks in the loops below.
    std::vector<QWidget*> controls;
    for (const int id : kLabelIds)
        controls.push_back(page.GetDlgItem(id));
    for (const int id : kFieldIds)
        controls.push_back(page.GetDlgItem(id));
    platform::ui::FitRowsToContents(controls, metrics.horizontalAdvance(QLatin1Char(' ')), page.width() / 2);
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("E 179°59'59\" "));
    for (const int id : kFieldIds) {
        if (QWidget* field = page.GetDlgItem(id))
            field->resize(std::max(field->width(), valueWidth), field->height());
    }
    // Starts as a null rectangle, which united ignores. The union is taken after the widening
    // above, so its right edge covers the final field widths.
    QRect fields;
    for (const QWidget* control : controls) {
        if (control)
            fields = fields.united(control->geometry());
    }
    const int margin = std::max(fields.left(), 1);
    const QSize figures = metrics.boundingRect(QRect(0, 0, page.width(), page.height()), 0, m_figures->text()).size();
    // Room for the longest figures, so that new values never cut a line.
    const int figuresWidth = std::max(
        figures.width(), metrics.horizontalAdvance(QStringLiteral("Used/in view: G 00/00  R 00/00  E 00/00  C 00/00")));
    m_figures->setGeometry(fields.left(), fields.bottom() + 1 + margin, figuresWidth, figures.height());
    m_figures->show();

    const int valuesRight = std::max(fields.right(), m_figures->geometry().right());
    const int barsMinimum = std::max(static_cast<int>(page.height() * kBarsShare), kBarsLines * metrics.height());
    const int left = valuesRight + 1 + margin;
    // Three margins are set aside: above the sky, between sky and bars, and below the bars. On a
    // 1000 by 700 page with margin 10, left 300 and barsMinimum 126, the width allows 690 and the
    // height 544, so side is 544 and the sky starts at 300 + 73 = 373.
    const int side = std::max(std::min(page.width() - margin - left, page.height() - barsMinimum - 3 * margin), 0);
    // Centred in the width beside the values.
    m_sky = QRect(left + (page.width() - margin - left - side) / 2, margin, side, side);
    // The bars start below whichever reaches lower, the sky or the figures, so tall figures can
    // leave them less than barsMinimum. The height never falls below 1.
    const int barsTop = std::max(m_sky.bottom(), m_figures->geometry().bottom()) + 1 + margin;
    m_bars = QRect(margin, barsTop, page.width() - 2 * margin, std::max(page.height() - margin - barsTop, 1));
}

void InfoDesktopLayout::ShowRecord(const GpsData& record, bool allSystems)
{
    if (!m_figures)
        return;
    m_figures->setText(InfoFigures(record, allSystems, CurrentTimeZoneBias()));
}
