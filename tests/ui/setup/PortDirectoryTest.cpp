// Driver values, port entries and the search's candidate test over a fake sysfs tree.
#include "ui/setup/PortDirectory.h"

#include "FakeSysfs.h"
#include "QtPrinters.h"
#include "platform/ports/PortMap.h"

#include <gtest/gtest.h>

namespace {

using platform::PortMap;

QStringList Entries(const PortMap& map)
{
    QStringList entries;
    for (int n = 1; n <= PortMap::kPortCount; ++n)
        entries << MakePortEntry(map, n);
    return entries;
}

TEST(PortDirectory, NoDevicesGiveBarePortNames)
{
    FakeSysfs fs;
    PortMap map(fs.Root());
    map.Refresh();
    EXPECT_EQ(Entries(map),
              QStringList({"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"}));
    EXPECT_EQ(GetActiveDriverValue(map, u"COM1:", u"Name"), "");
    EXPECT_EQ(GetActiveDriverValue(map, u"COM1:", u"Key"), "");
}

TEST(PortDirectory, EntriesNameTheDeviceAndItsNode)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kGnssReceiver);
    fs.AddUart("ttyS0", "4");
    fs.AddUart("ttyS1", "0");
    fs.AddVirtual("rfcomm0");
    PortMap map(fs.Root());
    map.Pin(7, "/dev/pts/3");
    map.Refresh();
    EXPECT_EQ(Entries(map), QStringList({
                                "COM1: rfcomm (rfcomm0)",
                                "COM2: USB GNSS Receiver (ttyACM0)",
                                "COM3: serial8250 (ttyS0)",
                                "COM4: CP2102 USB to UART Bridge Controller (ttyUSB0)",
                                "COM5: 0403:6001 (ttyUSB1)",
                                "COM6:",
                                "COM7: (pts/3)",
                                "COM8:",
                                "COM9:",
                            }));
}

// Pins naming network sources: a GPS driver of their own, named with the address (the daemon's
// port filled in), a search candidate; a malformed one is a pinned path like any other.
TEST(PortDirectory, NetworkSourcesAreNamedAndAreCandidates)
{
    FakeSysfs fs;
    PortMap map(fs.Root());
    const struct {
        int n;
        const char* pin;
        const char* entry;
        const char* key;
    } cases[] = {
        {5, "gpsd://localhost", "COM5: gpsd localhost:2947", "Drivers\\GPS\\gpsd"},
        {6, "gpsd://localhost:2947/dev/ttyACM0", "COM6: gpsd localhost:2947 (ttyACM0)", "Drivers\\GPS\\gpsd"},
        {7, "tcp://192.168.1.20:10110", "COM7: tcp 192.168.1.20:10110", "Drivers\\GPS\\tcp"},
        {8, "tcp://[::1]:10110", "COM8: tcp [::1]:10110", "Drivers\\GPS\\tcp"},
        {9, "tcp://no-port", "COM9: (tcp://no-port)", ""},
    };
    for (const auto& c : cases)
        map.Pin(c.n, c.pin);
    map.Refresh();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        const QString port = PortMap::PortName(c.n);
        EXPECT_EQ(MakePortEntry(map, c.n), c.entry);
        EXPECT_EQ(GetActiveDriverValue(map, port, u"Key"), c.key);
        EXPECT_TRUE(IsCandidatePort(map, port));
    }
}

TEST(PortDirectory, DriverValuesByPortName)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    PortMap map(fs.Root());
    map.Refresh();
    const struct {
        const char16_t* portName;
        const char16_t* valueName;
        const char* value;
    } cases[] = {
        {u"COM1:", u"Name", "COM1:"},
        {u"COM1:", u"Key", "Drivers\\Serial\\cp210x"},
        {u"COM1:", u"PnpId", "CP2102 USB to UART Bridge Controller"},
        {u"COM2:", u"Key", "Drivers\\Serial\\ftdi_sio"},
        {u"COM2:", u"PnpId", "0403:6001"},
        {u"COM2:", u"Index", ""},
        {u"COM3:", u"Name", ""},
        // The port name must match exactly.
        {u"com1:", u"Name", ""},
        {u"com1:", u"Key", ""},
        {u"COM1", u"Key", ""},
        {u"COM1: ", u"Key", ""},
        {u"/dev/ttyUSB0", u"Key", ""},
    };
    for (const auto& c : cases) {
        const QString portName = QString::fromUtf16(c.portName);
        const QString valueName = QString::fromUtf16(c.valueName);
        EXPECT_EQ(GetActiveDriverValue(map, portName, valueName), c.value)
            << portName.toStdString() << " " << valueName.toStdString();
    }
}

TEST(PortDirectory, OverlongIdentifierCountsAsMissing)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", {"10c4", "ea60", QString(129, u'x')});
    fs.AddUsb("ttyUSB1", "usb-serial", "cp210x", {"10c4", "ea60", QString(130, u'y')});
    PortMap map(fs.Root());
    map.Refresh();
    EXPECT_EQ(GetActiveDriverValue(map, u"COM1:", u"PnpId"), QString(129, u'x'));
    EXPECT_EQ(GetActiveDriverValue(map, u"COM2:", u"PnpId"), "");
    EXPECT_EQ(MakePortEntry(map, 2), "COM2: cp210x (ttyUSB1)");
}

TEST(PortDirectory, SerialDriversAreSearchCandidates)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kGnssReceiver);
    fs.AddUart("ttyS0", "4");
    fs.AddVirtual("rfcomm0");
    PortMap map(fs.Root());
    map.Pin(6, "/dev/pts/3");
    map.Refresh();
    // Five serial drivers, a pinned path without a driver, and names nothing serves.
    for (int n = 1; n <= PortMap::kPortCount; ++n)
        EXPECT_TRUE(IsCandidatePort(map, PortMap::PortName(n))) << MakePortEntry(map, n).toStdString();
}

TEST(PortDirectory, CandidateDriverKeys)
{
    const struct {
        const char16_t* key;
        bool candidate;
    } cases[] = {
        {u"", true},
        {u"Drivers\\Serial\\cp210x", true},
        {u"Drivers\\BuiltIn\\Serial", true},
        {u"Drivers\\PCMCIA\\Generic", true},
        {u"Drivers\\USB\\GPSOne", true},
        {u"Drivers\\BuiltIn\\IrDA", false},
        {u"Drivers\\serial\\cp210x", false},
        {u"Drivers\\Pcmcia\\Modem", false},
        {u"Drivers\\Usb\\gps", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCandidateDriverKey(QString::fromUtf16(c.key)), c.candidate)
            << QString::fromUtf16(c.key).toStdString();
}

} // namespace
