// The port list steps on a real combo box (offscreen), over a fake sysfs tree, together with the
// settings steps as the Setup page runs them: load, fill, pick, save.
#include "ui/setup/PortList.h"
#include "ui/setup/SetupSettings.h"

#include "FakeSysfs.h"
#include "QtPrinters.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/UserSettings.h"

#include <QComboBox>
#include <QSettings>

namespace {

using platform::PortMap;

QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

TEST(PortList, FillSelectsTheEntryTheSavedPortNameBegins)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    const struct {
        const char* portName;
        int selected;
    } cases[] = {
        {"COM1:", 0},
        {"COM3:", 2},
        {"COM9:", 8},
        {"COM1: CP2102 USB to UART Bridge Controller (ttyUSB0)", 0},
        {"COM4: an entry from another machine", 3},
        {"com3:", -1},
        {"COM3", -1},
        {"", -1},
        {"/dev/ttyUSB0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portName);
        PortMap map(fs.Root());
        QComboBox list;
        FillPortList(list, map, c.portName);
        EXPECT_EQ(list.count(), PortMap::kPortCount);
        EXPECT_EQ(list.currentIndex(), c.selected);
    }
}

TEST(PortList, FillReadsTheDeviceDirectory)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    PortMap map(fs.Root());
    QComboBox list;
    FillPortList(list, map, "COM2:");
    EXPECT_EQ(Items(list).mid(0, 3), QStringList({"COM1: CP2102 USB to UART Bridge Controller (ttyUSB0)",
                                                  "COM2: 0403:6001 (ttyUSB1)", "COM3:"}));
    EXPECT_EQ(list.currentIndex(), 1);
}

TEST(PortList, HotPlugChangesTheEntryInPlaceAndKeepsTheSelectedPosition)
{
    FakeSysfs fs;
    fs.AddUart("ttyS0", "4");
    PortMap map(fs.Root());
    QComboBox list;
    FillPortList(list, map, "COM2:");
    ASSERT_EQ(Items(list).mid(0, 2), QStringList({"COM1: serial8250 (ttyS0)", "COM2:"}));
    ASSERT_EQ(list.currentIndex(), 1);

    // A receiver plugged in while stopped takes the first free name, the selected one.
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kGnssReceiver);
    RefreshPortList(list, map);
    EXPECT_EQ(Items(list).mid(0, 3),
              QStringList({"COM1: serial8250 (ttyS0)", "COM2: USB GNSS Receiver (ttyACM0)", "COM3:"}));
    EXPECT_EQ(list.count(), PortMap::kPortCount);
    EXPECT_EQ(list.currentIndex(), 1);

    // Another one elsewhere in the list; the selection stays on COM2.
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    RefreshPortList(list, map);
    EXPECT_EQ(list.itemText(2), "COM3: CP2102 USB to UART Bridge Controller (ttyUSB0)");
    EXPECT_EQ(list.currentIndex(), 1);

    // Unplugged again: back to the bare name, still selected.
    fs.Remove("ttyACM0");
    RefreshPortList(list, map);
    EXPECT_EQ(list.itemText(1), "COM2:");
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.count(), PortMap::kPortCount);
}

TEST(PortList, RefreshKeepsNoSelectionAndUnchangedEntries)
{
    FakeSysfs fs;
    PortMap map(fs.Root());
    QComboBox list;
    FillPortList(list, map, "COM0:");
    ASSERT_EQ(list.currentIndex(), -1);
    const QStringList before = Items(list);
    RefreshPortList(list, map);
    EXPECT_EQ(Items(list), before);
    EXPECT_EQ(list.currentIndex(), -1);

    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    RefreshPortList(list, map);
    EXPECT_EQ(list.itemText(0), "COM1: CP2102 USB to UART Bridge Controller (ttyUSB0)");
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST(PortList, EntryThatDiffersOnlyInCaseIsLeftAlone)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    PortMap map(fs.Root());
    QComboBox list;
    FillPortList(list, map, "COM1:");
    list.setItemText(0, "com1: cp2102 usb to uart bridge controller (ttyusb0)");
    list.setItemText(1, "COM2: gone");
    RefreshPortList(list, map);
    EXPECT_EQ(list.itemText(0), "com1: cp2102 usb to uart bridge controller (ttyusb0)");
    EXPECT_EQ(list.itemText(1), "COM2:");
    EXPECT_EQ(list.currentIndex(), 0);
}

// The Setup page's whole round: load at construction, fill, the user's pick, save on OK.
class SettingsRound : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(ConfPath());
        platform::UserSettings().sync();
    }
    static QString ConfPath() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zelmor/Satlook.conf"; }
};

TEST_F(SettingsRound, FirstRunSelectsCom1AndOkWritesTheDefaults)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    PortMap map(fs.Root());
    SetupSettings settings;
    settings.LoadSettings();
    QComboBox list;
    FillPortList(list, map, settings.m_strPortName);
    ASSERT_EQ(list.currentIndex(), 0);

    settings.m_strPortName = list.currentText();
    settings.m_strBaudRate = QString::number(settings.m_nBaudRate);
    settings.SaveSettings();
    QSettings store(ConfPath(), QSettings::IniFormat);
    EXPECT_EQ(store.value("PortName").toString(), "COM1:");
    EXPECT_EQ(store.value("BaudRate").toString(), "4800");
    EXPECT_EQ(store.value("DemoMode").toString(), "0");
}

TEST_F(SettingsRound, PickedEntryIsSavedAsItsPortNameAndSelectedNextRun)
{
    FakeSysfs fs;
    fs.AddUart("ttyS0", "4");
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kGnssReceiver);
    PortMap map(fs.Root());
    {
        QSettings store = platform::UserSettings();
        store.setValue("DemoMode", 1);
    }
    SetupSettings settings;
    settings.LoadSettings();
    QComboBox list;
    FillPortList(list, map, settings.m_strPortName);
    list.setCurrentIndex(1);
    settings.m_strPortName = list.currentText();
    settings.m_strBaudRate = "9600";
    settings.SaveSettings();

    SetupSettings next;
    next.LoadSettings();
    EXPECT_EQ(next.m_strPortName, "COM2:");
    EXPECT_EQ(next.m_nBaudRate, 9600);
    EXPECT_EQ(next.m_nDemoMode, 1);
    QComboBox nextList;
    FillPortList(nextList, map, next.m_strPortName);
    EXPECT_EQ(nextList.currentText(), "COM2: serial8250 (ttyS0)");
}

} // namespace
