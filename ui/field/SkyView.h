#pragma once

#include "ui/field/SurveyAccess.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
struct SkySnapshot;
class QLabel;
class QPushButton;

// The Field page's Sky view, over the whole page while it is open: a Back button and the list of
// signals to pick from in a row, the open-sky score under them, the obstruction map, C/N0 against
// elevation per band and the picked signal's history. On a page higher than wide the map stands
// under the row and the two plots side by side under it; else the map takes the left and the
// rest stands in a column beside it. It reads the survey only when told to (Refresh) or when a
// signal is picked, and keeps only the snapshot it draws.
class CSkyView : public QWidget {
    Q_OBJECT
public:
    // `back` runs when Back is pressed.
    CSkyView(QWidget* page, std::function<void()> back);
    ~CSkyView() override;

    void SetSurvey(SurveyAccess access);
    // The drawing scale, the pictures' font (SkyPictures.h) and the page's margin, then lays out.
    void SetLook(int scale, const std::optional<QFont>& pictureFont, QPoint margin);
    // Reads the survey again and redraws.
    void Refresh();

    // What the view draws now (SkySnapshot.h).
    const SkySnapshot& Snapshot() const;
    QPushButton* BackButton() const { return m_back; }
    // One entry per signal of the survey, by SurveySignalName; the first entry picks none.
    QComboBox* Picker() const { return m_picker; }
    QLabel* Score() const { return m_score; }
    QRect MapRect() const { return m_rcMap; }
    QRect CurveRect() const { return m_rcCurve; }
    QRect HistoryRect() const { return m_rcHistory; }
    const QImage& MapBuffer() const { return m_imgMap; }
    const QImage& CurveBuffer() const { return m_imgCurve; }
    const QImage& HistoryBuffer() const { return m_imgHistory; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
    void Redraw();
    void FillPicker();
    void OnPicked(int index);

    // The snapshot, the pick and the picker's entries, kept apart from this header so that it
    // does not bring the survey's types to the pages that include it.
    struct State;

    SurveyAccess m_survey;
    std::unique_ptr<State> m_state;
    int m_scale = 1;
    std::optional<QFont> m_pictureFont;
    QPoint m_margin;
    QPushButton* m_back = nullptr; // children of the view
    QComboBox* m_picker = nullptr;
    QLabel* m_score = nullptr;
    QRect m_rcMap, m_rcCurve, m_rcHistory;
    QImage m_imgMap, m_imgCurve, m_imgHistory;
};
