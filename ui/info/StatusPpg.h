#pragma once

#include "gps/sky/GpsData.h"
#include "gps/stats/InterferenceEvent.h"
#include "platform/ui/PropertyPage.h"
#include "ui/info/AllSystemsView.h"
#include "ui/info/InfoDesktopLayout.h"
#include "ui/info/SatelliteView.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

class CGPSReadThread;

// The GPS Info page: nine value fields that the Setup page fills through the setters, and the
// satellite view (sky plot and signal bars) drawn into off-screen buffers that painting copies.
// Until the page's window exists, and while it is disabled, setters and drawings do nothing.
class CStatusPpg : public platform::ui::CPropertyPage {
    Q_OBJECT
public:
    explicit CStatusPpg(const platform::ui::ResourceModule& module);

    void SetDateTime(QString date, QString time);
    void SetSpeed(QString text);
    void SetCourse(QString text);
    void SetFix(QString text);
    void SetLatitude(QString text);
    void SetLongitude(QString text);
    void SetAltitude(QString text);
    void SetPdop(QString text);

    // Shows what a reader's notification `code` (GGA, GSA, GSV or RMC) brought, from a copy of
    // its record: the values that sentence carries as their texts, or the satellites.
    void ShowRecord(std::uintptr_t code, const GpsData& record);
    // Empties the nine value fields and both pictures, as for a receiver that starts afresh.
    void ClearRecord();

    // Redraw the sky plot / the signal bars from a table of 12 entries, or empty with null, and
    // show them on the page. The table is read only during the call.
    void DrawSkyView(const SatelliteInfo* table);
    void DrawSignalBars(const SatelliteInfo* table);

    // All-systems mode, the mode of the reader handed last (off before any): the view shows every
    // system's satellites. The page's own drawings (the empty ones when its window is created, the
    // redraw after a rotation) then take GpsData::gnssSatellites.
    bool AllSystems() const { return m_bAllSystems; }
    // Redraw the sky plot / the signal bars from the list of every system's satellites, or empty
    // with null, and show them on the page. The list is read only during the call.
    void DrawAllSystemsSkyView(const GnssSatelliteList* list);
    void DrawAllSystemsSignalBars(const GnssSatelliteList* list);
    // Redraw both pictures from the record, from the list the page's mode shows, or empty with null.
    // Satellites that the pictures show already, in the same layout, are not drawn again.
    void DrawSatellites(const GpsData* data);

    // The interference watch's events open at the latest epoch. In the all-systems mode a strip
    // across the page's foot names each, the most severe first ("Jamming suspected on L1: −14 dB-Hz
    // on 18 of 20 signals"), amber for a warning, red when critical; with none open, or in the
    // default mode, nothing is drawn.
    void ShowInterference(std::span<const InterferenceEvent> open);
    // The strip's text and where it stands on the page; empty where nothing is drawn.
    QString InterferenceStripText() const;
    QRect InterferenceStripRect() const;

    QSize PictureExtent() const override;

    // The layout of the pictures on the page as it stands, with room in the bars for this many
    // satellites on this many bands in the all-systems mode.
    SatelliteViewLayout CurrentLayout(int satellites, int bands = 1) const;

    // The sky's marks as drawn last where labels are placed apart (the all-systems mode and the
    // desktop layout), in the layout's sky coordinates (page pixels from the picture's top-left
    // corner in the desktop layout); else empty.
    const std::vector<SkyMark>& SkyMarks() const { return m_skyMarks; }
    // The figures shown under the value fields in the desktop layout; null or hidden elsewhere.
    const QLabel* Figures() const { return m_desktop.Figures(); }

    // The off-screen pictures (device pixels from the buffer's top-left corner) and where they
    // stand on the page (page pixels), as drawn last.
    const QImage& SkyBuffer() const { return m_imgSky; }
    const QImage& BarsBuffer() const { return m_imgBars; }
    QRect SkyRect() const { return m_rcSky; }
    QRect BarsRect() const { return m_rcBars; }

    // The running reader thread, or null; not owned. Read to redraw after a rotation, and for its
    // mode: a reader of the other mode switches the view and redraws it at once. Without a reader
    // the page keeps the mode it has.
    void SetReader(CGPSReadThread* reader);
    CGPSReadThread* Reader() const { return m_pGpsThread; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnSize() override;
    void OnPaint(QPainter& painter) override;
    void OnDestroy() override;

private:
    bool CanDraw() const;
    // Sets the control's text only when it differs, then keeps the text in the member.
    void SetValueText(int id, QString& member, QString text);
    void RedrawFromReader();
    // Draws into the sky or bars buffer with the current layout and shows the result.
    template <typename Draw> void RedrawSky(Draw draw);
    // The empty sky plot for this layout, drawn again only when the layout's sky area changed.
    const QImage& EmptySky(const SatelliteViewLayout& layout);
    // The sky background for this layout: the described picture where the plot is drawn as
    // described, else the picture drawn for the size shown (when the module can draw it).
    QImage Background(const SatelliteViewLayout& layout);
    template <typename Draw> void RedrawBars(int satellites, int bands, Draw draw);

    QString m_strDate;
    QString m_strTime;
    QString m_strSpeed;
    QString m_strCourse;
    QString m_strFix;
    QString m_strLatitude;
    QString m_strLongitude;
    QString m_strAltitude;
    QString m_strPdop;

    QImage m_bmpBackground[3];      // sky backgrounds for portrait, landscape and square
    QImage m_bmpDrawnBackground[3]; // the same drawn afresh at the screen's size, when needed
    QImage m_imgEmptySky;           // the empty sky plot of the layout drawn last, under every drawing
    int m_nEmptySkyId = 0;          // the background that plot was drawn on
    QImage m_imgSky;                // device pixels, from the top-left corner
    QRect m_rcSky;                  // page pixels
    QSize m_sizeSkyDevice;          // the sky picture's size in the buffer
    QImage m_imgBars;
    QRect m_rcBars;
    QSize m_sizeBarsDevice;
    double m_dDrawnZoom = 1; // the page's zoom and device pixel ratio at the last sky drawing
    double m_dDrawnRatio = 1;

    // Whether both pictures show m_drawnTable (or m_drawnList in the all-systems mode), as drawn by
    // DrawSatellites; any other drawing clears it.
    bool ShowsSatellitesOf(const GpsData& data) const;
    bool m_bShowsDrawnSatellites = false;
    SatelliteInfo m_drawnTable[std::extent_v<decltype(GpsData::satellites)>];
    GnssSatelliteList m_drawnList;

    QString m_strInterference; // one line an open event, the most severe first
    InterferenceLevel m_interferenceLevel = InterferenceLevel::Clear;

    CGPSReadThread* m_pGpsThread = nullptr;
    int m_nOrientation; // +1 portrait, -1 landscape, 0 square, as seen last
    bool m_bAllSystems = false;
    InfoDesktopLayout m_desktop;
    std::vector<SkyMark> m_skyMarks;
    GpsData m_shownRecord{}; // for the desktop layout's figures
};
