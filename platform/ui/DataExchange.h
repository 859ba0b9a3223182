#pragma once

#include <QString>

class QWidget;

namespace platform::ui {

// The controls of a page by id, as a data exchange reads and writes them.
class DialogControls {
public:
    virtual QWidget* GetDlgItem(int id) const = 0;
    virtual QString GetDlgItemText(int id) const = 0;
    virtual void SetDlgItemText(int id, const QString& text) = 0;

protected:
    ~DialogControls() = default;
};

// One run of a page's data exchange between its controls and its members.
class DataExchange {
public:
    enum class Direction { ToControls, ToMembers };

    DataExchange(DialogControls& page, Direction direction) : m_page(page), m_direction(direction) {}

    bool ToMembers() const { return m_direction == Direction::ToMembers; }

    // Exact-text exchange with a drop-down list. Towards the control: select the entry whose whole
    // text equals the member ignoring case, else leave the selection as it is. Towards the member:
    // the selected entry's text, empty when nothing is selected.
    void ListText(int id, QString& member);
    // Plain text exchange with a static, button or edit control.
    void Text(int id, QString& member);

private:
    DialogControls& m_page;
    Direction m_direction;
};

} // namespace platform::ui
