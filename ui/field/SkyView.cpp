/*
 * Shows the survey in a page-wide view by keeping a snapshot and three off-screen pictures of it.
 * Refresh reads the survey, then updates the picker, the score and the pictures; a pick by the
 * user goes through OnPicked into the same path. Resizing or a new look goes through Place, which
 * redraws from the snapshot at hand without reading the survey. Painting just copies the finished
 * pictures to the screen.
 */
#include "ui/field/SkyView.h"

#include "platform/ui/Gdi.h"
#include "ui/field/SkyPictures.h"
#include "ui/field/SkySnapshot.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

using namespace platform::ui;

namespace {

const QString kNoPick = QStringLiteral("Satellite…");

void FitSurface(QImage& surface, QSize size)
{
    // A buffer of the right size is used again; the drawing functions clear it themselves.
    if (surface.size() != size)
        surface = CreateSurface(size);
}

QString ScoreText(const std::optional<double>& score)
{
    return QStringLiteral("Open sky: ") +
           (score ? QString::number(*score, 'f', 0) + QStringLiteral(" %") : QStringLiteral("-"));
}

} // namespace

// `picked` is what the user asked for and outlives a survey without that signal; the snapshot's
// own `picked` is set just when the survey has it.
struct CSkyView::State {
    SkySnapshot snapshot;
    std::optional<SurveySignal> picked;
    std::vector<SurveySignal> listed; // the picker's entries after the first
};

CSkyView::CSkyView(QWidget* page, std::function<void()> back) : QWidget(page), m_state(std::make_unique<State>())
{
    setObjectName(QStringLiteral("skyView"));
    setAutoFillBackground(true);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    // `back` is called without a check, so it must hold a function.
    connect(m_back, &QPushButton::clicked, this, [back = std::move(back)] { back(); });
    m_picker = new QComboBox(this);
    // The width hint follows the minimum length below, not the longest entry, so refilling the
    // list does not change the layout.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(7);
    // Added before the connection below: the first entry changes the current index, and OnPicked
    // would then run Refresh while m_score is still null.
    m_picker->addItem(kNoPick);
    connect(m_picker, &QComboBox::currentIndexChanged, this, &CSkyView::OnPicked);
    m_score = new QLabel(ScoreText(std::nullopt), this);
    m_score->setTextFormat(Qt::PlainText);
}

// Defined here because unique_ptr needs the complete State to delete it.
CSkyView::~CSkyView() = default;

const SkySnapshot& CSkyView::Snapshot() const
{
    return m_state->snapshot;
}

void CSkyView::SetSurvey(SurveyAccess access)
{
    m_survey = std::move(access);
    Refresh();
}

void CSkyView::SetLook(int scale, const std::optional<QFont>& pictureFont, QPoint margin)
{
    m_scale = scale;
    m_pictureFont = pictureFont;
    m_margin = margin;
    Place();
}

void CSkyView::Refresh()
{
    // Cleared first, so that without a survey the view goes blank instead of showing old figures.
    m_state->snapshot = {};
    // The survey is used just inside the reader; what outlasts the call is the copied snapshot.
    if (m_survey)
        m_survey([this](const SiteSurvey& survey) { m_state->snapshot = TakeSkySnapshot(survey, m_state->picked); });
    FillPicker();
    m_score->setText(ScoreText(m_state->snapshot.score));
    Redraw();
}

void CSkyView::FillPicker()
{
    // Left alone while the signals stay the same, so that an open list stays open.
    if (m_state->listed == m_state->snapshot.pickable)
        return;
    m_state->listed = m_state->snapshot.pickable;
    // Clearing and refilling change the current index; unblocked, that would call OnPicked, drop
    // the user's pick and enter Refresh again.
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    m_picker->addItem(kNoPick);
    for (const SurveySignal& signal : m_state->snapshot.pickable) {
        m_picker->addItem(SurveySignalName(signal));
        // When the picked signal is gone the first entry stays current, but m_state->picked is
        // kept, so the signal is selected again once it returns.
        if (signal == m_state->snapshot.picked)
            m_picker->setCurrentIndex(m_picker->count() - 1);
    }
}

void CSkyView::OnPicked(int index)
{
    // Entry 0 means no pick, so entry 1 is signal 0. For index 0 or -1 the cast wraps to a huge
    // number, which the test of `index` below keeps from being used. FillPicker keeps the entries
    // in the order of `pickable`.
    const auto slot = static_cast<std::size_t>(index - 1);
    if (index >= 1 && slot < m_state->snapshot.pickable.size())
        m_state->picked = m_state->snapshot.pickable[slot];
    else
        m_state->picked.reset();
    Refresh();
}

void CSkyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place();
}

void CSkyView::Place()
{
    const int gap = m_margin.x();
    const QRect inner = rect().adjusted(m_margin.x(), m_margin.y(), -m_margin.x(), -m_margin.y());
    const int rowHeight = std::max(m_back->sizeHint().height(), m_picker->sizeHint().height());
    const int backWidth = m_back->sizeHint().width();
    const int scoreHeight = m_score->sizeHint().height();
    // Places the button row and the score for either layout and returns the y where the space
    // below them begins.
    const auto placeColumnTop = [&](int left, int width) {
        m_back->setGeometry(left, inner.top(), backWidth, rowHeight);
        m_picker->setGeometry(left + backWidth + gap, inner.top(), std::max(0, width - backWidth - gap), rowHeight);
        m_score->setGeometry(left, inner.top() + rowHeight + m_margin.y(), width, scoreHeight);
        return inner.top() + rowHeight + scoreHeight + 2 * m_margin.y();
    };
    if (inner.width() > inner.height()) {
        // The map is limited to half the width, which leaves the other half for the column.
        const int side = std::max(0, std::min(inner.height(), inner.width() / 2));
        m_rcMap = QRect(inner.left(), inner.top(), side, side);
        // QRect's right() and bottom() are the last pixel inside, hence the + 1 here and below.
        const int left = m_rcMap.right() + 1 + gap;
        const int width = inner.right() + 1 - left;
        const int top = placeColumnTop(left, width);
        const int plots = std::max(0, inner.bottom() + 1 - top - m_margin.y());
        m_rcCurve = QRect(left, top, width, plots / 2);
        // The second plot takes the odd pixel: 101 rows are split into 50 and 51.
        m_rcHistory = QRect(left, m_rcCurve.bottom() + 1 + m_margin.y(), width, plots - plots / 2);
    } else {
        const int top = placeColumnTop(inner.left(), inner.width());
        const int room = std::max(0, inner.bottom() + 1 - top);
        // The map takes just over half the room; the plots share the rest side by side.
        const int side = std::min(inner.width(), room * 11 / 20);
        m_rcMap = QRect(inner.left() + (inner.width() - side) / 2, top, side, side);
        const int plotsTop = m_rcMap.bottom() + 1 + m_margin.y();
        const int plotWidth = std::max(0, (inner.width() - gap) / 2);
        const int plotHeight = std::max(0, inner.bottom() + 1 - plotsTop);
        m_rcCurve = QRect(inner.left(), plotsTop, plotWidth, plotHeight);
        // Set from the right edge, so an odd pixel widens the gap: a width of 101 with a gap of 10
        // gives two plots of 45 and 11 pixels between them.
        m_rcHistory = QRect(inner.right() + 1 - plotWidth, plotsTop, plotWidth, plotHeight);
    }
    Redraw();
}

void CSkyView::Redraw()
{
    const auto draw = [](QImage& image, QRect place, const auto& drawing) {
        // Too little space gives an empty rectangle; its picture becomes null and paintEvent skips
        // it, so the drawing functions get no size of zero or less.
        if (place.isEmpty()) {
            image = QImage();
            return;
        }
        FitSurface(image, place.size());
        drawing(image);
    };
    draw(m_imgMap, m_rcMap,
         [&](QImage& image) { DrawSkyMap(image, m_rcMap.width(), m_state->snapshot, m_scale, m_pictureFont); });
    draw(m_imgCurve, m_rcCurve,
         [&](QImage& image) { DrawSkyCurves(image, m_rcCurve.size(), m_state->snapshot, m_scale, m_pictureFont); });
    draw(m_imgHistory, m_rcHistory,
         [&](QImage& image) { DrawSkyHistory(image, m_rcHistory.size(), m_state->snapshot, m_scale, m_pictureFont); });
    update();
}

void CSkyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pairs hold pointers, so the list does not copy the images.
    for (const auto& [image, place] :
         {std::pair{&m_imgMap, m_rcMap}, std::pair{&m_imgCurve, m_rcCurve}, std::pair{&m_imgHistory, m_rcHistory}})
        if (!image->isNull())
            painter.drawImage(place.topLeft(), *image);
}
