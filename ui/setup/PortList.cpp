#include "ui/setup/PortList.h"

#include "platform/ports/PortMap.h"
#include "ui/setup/PortDirectory.h"

#include <QComboBox>

namespace {

bool HoldsEntry(const QComboBox& list, const QString& entry)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemText(i).compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void FillPortList(QComboBox& list, platform::PortMap& map, const QString& strPortName)
{
    map.Refresh();
    int selected = list.currentIndex();
    for (int n = 1; n <= platform::PortMap::kPortCount; ++n) {
        list.addItem(MakePortEntry(map, n));
        if (strPortName.startsWith(platform::PortMap::PortName(n)))
            selected = list.count() - 1;
    }
    // A combo box selects its first entry by itself when it gets one; undo that unless it matched.
    list.setCurrentIndex(selected);
}

void RefreshPortList(QComboBox& list, platform::PortMap& map)
{
    map.Refresh();
    for (int n = 1; n <= platform::PortMap::kPortCount; ++n) {
        const QString entry = MakePortEntry(map, n);
        if (HoldsEntry(list, entry))
            continue;
        const int selected = list.currentIndex();
        list.removeItem(n - 1);
        list.insertItem(n - 1, entry);
        list.setCurrentIndex(selected);
    }
}
