#pragma once

#include "platform/core/MessageTarget.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

namespace platform::ui {

class ResourceModule;
class PageMailbox;

// A page of the property sheet. Its controls are created from its creation template the first
// time the sheet shows it, and found by id. Pages override the On... steps they need.
class CPropertyPage : public QWidget, public platform::MessageTarget, public DialogControls {
    Q_OBJECT
public:
    CPropertyPage(const ResourceModule& module, int templateId);
    ~CPropertyPage() override;

    const ResourceModule& Module() const { return m_module; }
    int TemplateId() const { return m_templateId; }
    // The tab caption: the creation template's title.
    QString Title() const;

    // Creates the controls from the creation template, runs OnInitDialog and sends the first size
    // message. Does nothing when the window exists already. The sheet calls it on first show.
    void CreatePageWindow();
    // Runs OnDestroy, then removes the controls and the page's timers. The page object lives on.
    void DestroyPageWindow();
    // Whether the page's window (its controls) exists.
    bool HasWindow() const { return m_hasWindow; }
    // False while the window does not exist, else the widget's enabled state.
    bool IsWindowEnabled() const;

    // The control with this id, or null (also while the window does not exist).
    QWidget* GetDlgItem(int id) const override;
    QComboBox* ComboBox(int id) const;
    QPushButton* Button(int id) const;
    QLabel* Static(int id) const;
    QPlainTextEdit* Edit(int id) const;
    // The text of a static, button, edit or the selected entry of a list; empty when none.
    QString GetDlgItemText(int id) const override;
    // Sets the text of a static, button or edit control; ignored for lists and missing ids.
    void SetDlgItemText(int id, const QString& text) override;

    // Runs DoDataExchange: towards the members when saveAndValidate, else towards the controls.
    void UpdateData(bool saveAndValidate);

    // Converts a rectangle in dialog units to pixels with the page font's base units.
    QRect MapDialogRect(const DialogRect& rect) const;
    // Base units of the page font (average character width, character height) in pixels.
    QSize BaseUnits() const;

    // The factor the page lays its template out at: 1 as described, more where the sheet gives the
    // pages more room than the largest of them needs (never on the six handheld screens). The page
    // font grows with it (PageFont with a zoom), and so do the pictures the page draws.
    double Zoom() const { return m_zoom; }
    // Takes the zoom that fits the page's current size again, and lays the page out anew when it
    // or the desktop layout changed. The sheet calls it after fitting itself to a new screen.
    void RefitZoom();

    // Whether the page lays itself out for its room: on a desktop screen (neither a handheld
    // screen nor a phone), in a page larger than the sheet's opening size, for a page that takes
    // the desktop layout (TakeDesktopLayout). Its font is then the desktop's normal text
    // (DesktopFont), and OnSize places the controls for the page's size instead of enlarging its
    // template. At the opening size and on small screens this is false.
    bool InDesktopLayout() const { return m_desktopLayout; }

    // Records the frame of the template the controls are laid out on; the page keeps at least
    // the frame's size in pixels (and its PictureExtent).
    void SetLayoutFrame(const DialogRect& frame);

    // Lower-right corner, in page pixels, of what the page draws itself on the current screen at
    // zoom 1.
    // The sheet's page area holds it as well as every template frame.
    virtual QSize PictureExtent() const { return {}; }

    // Timers by id: repeating every ms milliseconds until killed; a second SetTimer with the same
    // id restarts it. They run only while the window exists.
    void SetTimer(int id, int ms);
    void KillTimer(int id);

    // Thread-safe: queues the message for OnMessage on the UI thread, in posting order. Messages for
    // a page whose window does not exist when they arrive are dropped.
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // A posting handle that outlives the page: after the page is gone, posts to it are dropped.
    std::shared_ptr<platform::MessageTarget> PostTarget() const;

protected:
    // Called in the constructor of a page that lays itself out in a large desktop window.
    void TakeDesktopLayout() { m_takesDesktopLayout = true; }

    // The framework's initialisation: adds the templates' initial list entries and runs the
    // exchange towards the controls. Overrides call it first. Returns true.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    // A size message: the page was sized, or the screen size or orientation changed.
    virtual void OnSize() {}
    // Paints the page; the painter has antialiasing off.
    virtual void OnPaint(QPainter& painter);
    // The window is about to go: its controls still exist while this runs.
    virtual void OnDestroy() {}
    virtual void OnOK() {}
    virtual void OnTimer(int id);
    // A push button with this id was clicked.
    virtual void OnCommand(int id);
    virtual void OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class CPropertySheet; // runs OnOK when the sheet is accepted

    void OnScreenChanged();
    void UpdateMinimumSize();
    // The zoom at which the template fits the page's size, as Zoom tells.
    double FittingZoom() const;
    // Takes the zoom, the layout and the page font that go with it; true when either changed.
    bool ApplyZoom(double zoom);

    const ResourceModule& m_module;
    int m_templateId;
    bool m_hasWindow = false;
    DialogRect m_frame; // frame of the template the page is laid out on
    double m_zoom = 1;
    bool m_takesDesktopLayout = false;
    bool m_desktopLayout = false;
    std::vector<QWidget*> m_allControls; // in template order
    std::map<int, QWidget*> m_controls;  // first control of each id
    std::map<int, int> m_timers;         // page timer id -> Qt timer id
    std::shared_ptr<PageMailbox> m_mailbox;
    QMetaObject::Connection m_screenChanged;
};

} // namespace platform::ui
