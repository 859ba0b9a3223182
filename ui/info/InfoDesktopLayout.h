#pragma once

#include "gps/sky/GpsData.h"

#include <QRect>
#include <QString>

class QLabel;
namespace platform::ui {
class CPropertyPage;
}

// The GPS Info page laid out for a large desktop window: the value fields in the desktop's font
// with the figures testers read under them, the sky plot as large as the page allows beside them,
// and the signal bars across the rest of the page.
class InfoDesktopLayout {
public:
    // Creates the figures' text on the page, hidden until Place shows it.
    void Attach(platform::ui::CPropertyPage* page);
    void Detach();

    // Lays the page out for its size when it is in the desktop layout (the value fields stand
    // where the template placed them in the page's font), else hides the figures.
    void Place(const platform::ui::CPropertyPage& page);
    // Whether Place laid the page out for its room; the areas of the pictures then.
    bool Placed() const { return m_placed; }
    QRect Sky() const { return m_sky; }
    QRect Bars() const { return m_bars; }

    // Shows the figures of this record: in the all-systems mode its list counts the satellites,
    // else its twelve-entry table.
    void ShowRecord(const GpsData& record, bool allSystems);
    QLabel* Figures() const { return m_figures; }

private:
    QLabel* m_figures = nullptr;
    bool m_placed = false;
    QRect m_sky;
    QRect m_bars;
};

// The figures under the value fields: latitude and longitude in signed decimal degrees to 1e-7,
// altitude in metres, HDOP and VDOP, satellites used and in view per system, the UTC offset of
// the time shown (at this zone bias, UTC minus local in minutes) and what the sky's colours mean.
QString InfoFigures(const GpsData& record, bool allSystems, int biasMinutes);
