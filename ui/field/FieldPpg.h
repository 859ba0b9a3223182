#pragma once

#include "gps/receiver/FirstFixTracker.h"
#include "gps/stats/FieldStatistics.h"
#include "platform/ui/PropertyPage.h"
#include "ui/field/InterferenceHistory.h"
#include "ui/field/SignalLineHistory.h"
#include "ui/field/SurveyAccess.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CSkyView;

// The Field page: how accurate, how steady and how strong the receiver is over this run. It keeps
// the run's statistics, fed one epoch at a time, the time to first fix since the link started or
// the last cold start, and the reference the accuracy is measured against (kept in the settings).
// Below its controls, in the room the page has left, it shows the interference watch: each band's
// state, the C/N0 change against the baselines over time with the events shaded, and the events.
// Its figures and pictures are brought up to date only while it is shown, at most once a second:
// a hidden page costs only the statistics. While the receiver moves faster than a walk
// (FieldStatistics::Moving) a note says that the accuracy figures describe its track. In the
// desktop layout the pictures take the page's room and draw their text in the page's font.
// A click on the deviation plot or the signal line opens the Sky view over the page: the run's
// site survey, read once a second while it is open; its Back button brings the page back as it was.
class CFieldPpg : public platform::ui::CPropertyPage {
    Q_OBJECT
public:
    static constexpr int TIMER_REFRESH = 1;
    static constexpr int kRefreshMs = 1000;
    // Fixes shown in the deviation plot: the latest ones.
    static constexpr std::size_t kPlottedFixes = 300;
    static inline const QString kMovingNote =
        QStringLiteral("moving: accuracy figures describe the track, not the receiver");

    // Loads the reference from the settings; without one, fixes are measured against their mean.
    explicit CFieldPpg(const platform::ui::ResourceModule& module);

    // The link to the receiver opened / a cold start was sent at `tickMs`: the time to first fix
    // counts from here. After a cold start it waits for an epoch without a fix first, so that
    // fixes the receiver sent before it reset do not count.
    void LinkStarted(std::uint32_t tickMs);
    void ColdStartSent(std::uint32_t tickMs);
    // The link closed at `tickMs`: the time to first fix stops counting, and the time until the
    // next epoch counts as without a fix.
    void LinkStopped(std::uint32_t tickMs);
    // The signal line is drawn in the mode of the latest epoch: per system in the all-systems mode.
    void AddEpoch(const FieldEpoch& epoch);
    // The interference watch's reading of the epoch at tickMs, from the watch of run `run`.
    void AddInterference(int run, std::uint32_t tickMs, const InterferenceReading& reading);

    // Where the Sky view reads the run's survey from now on.
    void SetSurvey(SurveyAccess access);
    void OpenSkyView();
    void CloseSkyView();
    // The Sky view while it is open, else null.
    CSkyView* SkyView() const;

    // Starts the statistics, the signal line and the watch's history again, keeping the reference.
    void Reset();
    // Measures against this reference from now on and keeps it in the settings. False, with
    // nothing changed, when the settings could not be written.
    bool UseReference(const GeoPoint& point);

    const FieldStatistics& Statistics() const { return m_statistics; }
    const SignalLineHistory& Signals() const { return m_signals; }
    const InterferenceHistory& Interference() const { return m_interference; }
    // The time to first fix of the latest start, once the fix came.
    std::optional<std::uint32_t> TimeToFirstFix() const { return m_ttffMs; }

    // The pictures as drawn last and where they stand on the page.
    const QImage& DeviationBuffer() const { return m_imgDeviation; }
    const QImage& SignalBuffer() const { return m_imgSignal; }
    QRect DeviationRect() const { return m_rcDeviation; }
    QRect SignalRect() const { return m_rcSignal; }
    // Empty where the page leaves no room below its controls.
    const QImage& InterferenceBuffer() const { return m_imgInterference; }
    QRect InterferenceRect() const { return m_rcInterference; }
    QSize PictureExtent() const override;
    // The font the pictures draw their text in: the page's in the desktop layout, else nothing
    // (the surface's small font).
    std::optional<QFont> PictureFont() const;
    // The moving note while it is shown, else null.
    QLabel* MovingNote() const { return m_note; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnSize() override;
    void OnPaint(QPainter& painter) override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Brings the figures and both pictures up to date; only while shown.
    void Refresh();
    void UpdateFigures(const std::optional<AccuracyFigures>& accuracy);
    void RedrawPictures(const std::optional<AccuracyFigures>& accuracy);
    void PlacePictures();
    // Gives the Sky view the page's room and look.
    void PlaceSkyView();
    // Makes or removes the moving note; PlacePictures puts it in its place.
    void ShowMovingNote(bool shown);
    void OnApplyReference();
    void OnUseMean();
    void ShowReferenceText();
    QString TtffText() const;

    FieldStatistics m_statistics;
    SignalLineHistory m_signals;
    InterferenceHistory m_interference;
    bool m_bAllSystems = false; // the latest epoch's mode
    bool m_bChanged = true;     // something new to show since the last refresh

    FirstFixTracker m_firstFix; // from the start or cold start the time to first fix counts from
    std::optional<std::uint32_t> m_ttffMs;

    QString m_strTtff, m_strCep50, m_strCep95, m_strDrms, m_strVertical, m_strSamples, m_strFixShare;

    QImage m_imgDeviation;
    QRect m_rcDeviation;
    QImage m_imgSignal;
    QRect m_rcSignal;
    QImage m_imgInterference;
    QRect m_rcInterference;
    QPointer<QLabel> m_note;

    SurveyAccess m_survey;
    QPointer<CSkyView> m_sky;               // made when first opened
    std::vector<QPointer<QWidget>> m_under; // the page's controls the open Sky view hid
    QPointer<QWidget> m_focusBefore;        // the control with the focus when it opened
};
