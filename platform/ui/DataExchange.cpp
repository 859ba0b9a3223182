#include "platform/ui/DataExchange.h"

#include <QComboBox>

namespace platform::ui {

void DataExchange::ListText(int id, QString& member)
{
    auto* list = qobject_cast<QComboBox*>(m_page.GetDlgItem(id));
    if (!list)
        return;
    if (ToMembers()) {
        member = list->currentIndex() >= 0 ? list->currentText() : QString();
        return;
    }
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(member, Qt::CaseInsensitive) == 0) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void DataExchange::Text(int id, QString& member)
{
    if (!m_page.GetDlgItem(id))
        return;
    if (ToMembers())
        member = m_page.GetDlgItemText(id);
    else
        m_page.SetDlgItemText(id, member);
}

} // namespace platform::ui
