#pragma once

#include <QDialog>

#include <vector>

class QTabWidget;
class QDialogButtonBox;

namespace platform::ui {

class CPropertyPage;

// A dialog with one tab per page, in adding order, and OK and Cancel. A page's window is created
// the first time it is shown. Leaving a page runs its exchange towards the members, showing it
// again towards the controls. OK runs the exchange on the current page, then OnOK of every created
// page; Cancel, Escape and closing the window skip both. On close every created page's window is
// destroyed (OnDestroy); the page objects are not owned and live on.
//
// On a large screen the sheet is a normal dialog around its pages, which the user may resize and
// maximise: its pages then zoom to the room they get (CPropertyPage::Zoom). On a small screen (see
// IsSmallScreen), or where the normal dialog would not fit the screen's available area, it fills
// that area: the pages stand edge to edge under the tabs with no frame or margin (on a small
// screen the window has no frame either), and OK and Cancel take one row of their own height.
// Every change of the screen fits the sheet again.
class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheet(QWidget* parent = nullptr);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    void SetActivePage(int index);

    // The caption shown on the sheet's window.
    void SetTitle(const QString& title);

    // Shows the sheet modally; QDialog::Accepted after OK, QDialog::Rejected otherwise.
    int DoModal();

    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnCurrentChanged(int index);
    void OnOK();
    void OnScreenChanged();
    // Sizes the sheet for the screen it stands on: a normal dialog, or filling the screen.
    void FitToScreen();
    void SetFillsScreen(bool fills);
    bool FrameFits(QSize size, const QRect& available) const;

    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
    std::vector<CPropertyPage*> m_pages; // taken out again when a page object goes
    int m_current = -1;
    bool m_fillsScreen = false;
};

} // namespace platform::ui
