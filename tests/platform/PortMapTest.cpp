// Port names and the device directory, against a fake sysfs tree laid out like the kernel's.
#include "platform/ports/PortMap.h"
#include "platform/core/PortResolver.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"

#include "FakeSysfs.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using platform::PortMap;

const UsbDevice kAcm{"abcd", "1234", "USB GPS Receiver"};

// Fills the tree with ports that should be found and entries that should not: ttyS1 with type 0,
// tty0 and ptmx. ttyS10 is added before ttyS2 so that the order of creation cannot pass for
// sorting.
FakeSysfs& TypicalMachine(FakeSysfs& fs)
{
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kAcm);
    fs.AddUart("ttyS0", "4", "pnp", "serial");
    fs.AddUart("ttyS1", "0", "platform", "serial8250");
    fs.AddUart("ttyS10", "4", "platform", "serial8250");
    fs.AddUart("ttyS2", "4", "platform", "serial8250");
    fs.AddVirtual("tty0");
    fs.AddVirtual("ptmx");
    fs.AddVirtual("rfcomm0");
    return fs;
}

TEST(SerialDevices, DetectsRealSerialDevicesInNameOrder)
{
    FakeSysfs fs;
    TypicalMachine(fs);
    struct Expected {
        const char* tty;
        const char* driverPath;
        const char* identifier;
    };
    // Numbers within names sort by value, so ttyS2 precedes ttyS10, where plain text order would
    // reverse them. A USB device without a product name is identified by its vendor and product
    // ids, as in 0403:6001. Driver paths start at /sys, without the temporary root of the fake
    // tree.
    const Expected expected[] = {
        {"rfcomm0", "", ""},
        {"ttyACM0", "/sys/bus/usb/drivers/cdc_acm", "USB GPS Receiver"},
        {"ttyS0", "/sys/bus/pnp/drivers/serial", ""},
        {"ttyS2", "/sys/bus/platform/drivers/serial8250", ""},
        {"ttyS10", "/sys/bus/platform/drivers/serial8250", ""},
        {"ttyUSB0", "/sys/bus/usb-serial/drivers/cp210x", "CP2102 USB to UART Bridge Controller"},
        {"ttyUSB1", "/sys/bus/usb-serial/drivers/ftdi_sio", "0403:6001"},
    };
    const QList<platform::SerialDevice> devices = platform::DetectSerialDevices(fs.Root());
    // Stops the test on a wrong count, because the loop and the fixed indexes after it rely on all
    // seven entries.
    ASSERT_EQ(devices.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].tty);
        EXPECT_EQ(devices[i].ttyName, expected[i].tty);
        EXPECT_EQ(devices[i].devicePath, QString("/dev/") + expected[i].tty);
        EXPECT_EQ(devices[i].driverPath, expected[i].driverPath);
        EXPECT_EQ(devices[i].identifier, expected[i].identifier);
    }
    // rfcomm0 has no driver path, yet it still gets a driver name.
    EXPECT_EQ(devices[0].driverName, "rfcomm");
    EXPECT_EQ(devices[5].driverName, "cp210x");
}

// The driver reported must be the one of the hardware, not of the serial base layer in between.
// The type is the last argument here, and a port with type 0 is still left out.
TEST(SerialDevices, UartBehindSerialBasePortsNamesTheHardwareDriver)
{
    FakeSysfs fs;
    fs.AddUartBehindSerialBase("ttyS0", "pnp", "serial", "4");
    fs.AddUartBehindSerialBase("ttyS1", "pnp", "serial", "0");
    const QList<platform::SerialDevice> devices = platform::DetectSerialDevices(fs.Root());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].ttyName, "ttyS0");
    EXPECT_EQ(devices[0].driverName, "serial");
    EXPECT_EQ(devices[0].driverPath, "/sys/bus/pnp/drivers/serial");
}

TEST(SerialDevices, MissingSysfsGivesNoDevices)
{
    // The directory exists but holds no sysfs tree; the result is an empty list.
    QTemporaryDir empty;
    EXPECT_TRUE(platform::DetectSerialDevices(empty.path()).isEmpty());
}

TEST(PortMap, PortNumbers)
{
    // A port name is upper-case COM, one digit from 1 to 9 and a colon, with nothing missing or
    // added. COM10: fails for its second digit, and COM1 for lack of the colon.
    const struct {
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {"COM1:", 1},
        {"COM9:", 9},
        {"COM0:", std::nullopt},
        {"COM10:", std::nullopt},
        {"com1:", std::nullopt},
        {"COM1", std::nullopt},
        {"/dev/ttyS0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::PortNumber(QString(c.name)), c.number) << c.name;
    EXPECT_EQ(PortMap::PortName(7), "COM7:");
}

// Position n - 1 holds the path of COMn; a name without a device gives an empty string, so later
// names keep their places.
QStringList Paths(const PortMap& map)
{
    QStringList paths;
    for (int n = 1; n <= PortMap::kPortCount; ++n)
        paths << map.Entry(n).devicePath;
    return paths;
}

TEST(PortMap, UnpinnedNamesFollowDetectionOrderAndSkipPins)
{
    FakeSysfs fs;
    TypicalMachine(fs);
    // With COM1 and COM3 pinned, the detected devices fill the gaps in order: rfcomm0 takes COM2,
    // ttyACM0 COM4, and so on up to ttyUSB0 at COM8. ttyUSB1 is already pinned to COM3 and gets no
    // second name, which leaves COM9 empty.
    PortMap map(fs.Root());
    map.Pin(1, "/dev/pts/5");
    map.Pin(3, "/dev/ttyUSB1");
    map.Refresh();
    EXPECT_EQ(Paths(map), QStringList({"/dev/pts/5", "/dev/rfcomm0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0",
                                       "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", ""}));

    const platform::PortEntry pinnedPty = map.Entry(1);
    // Nothing detected matches this path, so the entry has no driver and its key is empty rather
    // than a prefix without a name.
    EXPECT_TRUE(pinnedPty.pinned);
    EXPECT_TRUE(pinnedPty.driverName.isEmpty());
    EXPECT_TRUE(pinnedPty.DriverKey().isEmpty());

    // A pin on a detected device still shows what that device is.
    const platform::PortEntry pinnedUsb = map.Entry(3);
    EXPECT_EQ(pinnedUsb.portName, "COM3:");
    EXPECT_EQ(pinnedUsb.driverPath, "/sys/bus/usb-serial/drivers/ftdi_sio");
    EXPECT_EQ(pinnedUsb.identifier, "0403:6001");
    EXPECT_EQ(pinnedUsb.DriverKey(), "Drivers\\Serial\\ftdi_sio");

    EXPECT_FALSE(map.Entry(8).pinned);
    EXPECT_EQ(map.Entry(8).DriverKey(), "Drivers\\Serial\\cp210x");
    // Numbers outside 1 to 9 return an empty entry, so callers need not check the range first.
    EXPECT_EQ(map.Entry(0).devicePath, "");
    EXPECT_EQ(map.Entry(10).devicePath, "");
}

// The map remembers its assignments from one Refresh to the next, so all steps must use the same
// object.
TEST(PortMap, DeviceKeepsItsNameWhileOthersComeAndGo)
{
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    fs.AddUsb("ttyUSB1", "usb-serial", "ftdi_sio", kFtdiWithoutName);
    PortMap map(fs.Root());
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "/dev/ttyUSB0");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    fs.Remove("ttyUSB0");
    map.Refresh();
    // The freed name stays empty; ttyUSB1 does not move down to fill it.
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    // ttyACM0 sorts first but takes the lowest free name; ttyUSB1 does not move.
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kAcm);
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "/dev/ttyACM0");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    // Pinning a name frees it of its device, which moves to the lowest free name.
    map.Pin(2, "/dev/pts/9");
    map.Refresh();
    EXPECT_EQ(Paths(map).mid(0, 3), QStringList({"/dev/ttyACM0", "/dev/pts/9", "/dev/ttyUSB1"}));
}

// Text that is not a port name comes back unchanged, even though no such device was detected.
// COM4: is a port name, so without a device it gives an empty string instead of its own text.
TEST(PortMap, OtherTextsResolveAsPaths)
{
    PortMap map(QStringLiteral("/nonexistent-root"));
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(map.ResolvePath(u"COM4:"), "");
}

TEST(PortMap, PinsComeFromTheUserSettings)
{
    {
        // The inner block ends the life of this QSettings, which writes the values out before they
        // are read back. The keys carry no colon, unlike the port names, and the blanks around the
        // COM5 value must be trimmed.
        QSettings settings = platform::UserSettings();
        settings.setValue("Ports/COM2", "/dev/serial/by-id/usb-gps");
        settings.setValue("Ports/COM5", "  /dev/rfcomm3 ");
    }
    FakeSysfs fs;
    fs.AddUsb("ttyUSB0", "usb-serial", "cp210x", kCp2102);
    PortMap map(fs.Root());
    QSettings settings = platform::UserSettings();
    map.LoadPins(settings);
    map.Refresh();
    EXPECT_EQ(Paths(map).mid(0, 5), QStringList({"/dev/ttyUSB0", "/dev/serial/by-id/usb-gps", "", "", "/dev/rfcomm3"}));
    // The settings outlive this test, so the pins are removed to keep them out of the others.
    settings.remove("Ports");
}

// Pins as the user wrote them in the file: the settings library alone would read a comma as a
// list, cut at a semicolon and strip quotes.
TEST(PortMap, PinsAreReadExactlyAsWritten)
{
    // Blanks around the value and one pair of quotes enclosing it are dropped; commas, semicolons
    // and quotes inside the text are kept.
    const struct {
        const char* written;
        const char* pin;
    } cases[] = {
        {"gpsd://127.0.0.1:2947/dev/a,b", "gpsd://127.0.0.1:2947/dev/a,b"},
        {"/dev/serial/by-id/usb-u;blox", "/dev/serial/by-id/usb-u;blox"},
        {"/dev/\"quoted\"", "/dev/\"quoted\""},
        {"  /dev/ttyUSB1  ", "/dev/ttyUSB1"},
        {"\"/dev/ttyACM0\"", "/dev/ttyACM0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const QString file = QSettings(platform::UserSettings()).fileName();
        // The file is written directly, without QSettings, so its directory may not exist yet.
        QDir().mkpath(QFileInfo(file).path());
        {
            // The block closes the file, and so flushes it, before the settings are read.
            // QSettings is not used for writing because it would add its own quoting and escapes,
            // and the text would no longer be as a user typed it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QByteArray("[Ports]\nCOM1=") + c.written + "\n");
        }
        PortMap map(QStringLiteral("/nonexistent-root"));
        QSettings settings = platform::UserSettings();
        map.LoadPins(settings);
        map.Refresh();
        EXPECT_EQ(map.ResolvePath(u"COM1:"), QString::fromUtf8(c.pin));
        // Without this the pin for COM1 would remain in force for later tests that read the user
        // settings.
        QFile::remove(file);
    }
}

// The test never calls Refresh itself: the installed resolver has to look at the devices again on
// lookup. COM1: is empty at first and finds ttyACM0 once that is added, while a plain path still
// passes through.
TEST(PortMap, InstalledResolverServesSerialPorts)
{
    FakeSysfs fs;
    auto map = std::make_shared<PortMap>(fs.Root());
    platform::InstallPortMapResolver(map);
    EXPECT_EQ(platform::ResolvePortPath(u"COM1:"), "");
    // A device plugged in after installation is found on the next lookup.
    fs.AddUsb("ttyACM0", "usb", "cdc_acm", kAcm);
    EXPECT_EQ(platform::ResolvePortPath(u"COM1:"), "/dev/ttyACM0");
    EXPECT_EQ(platform::ResolvePortPath(u"/dev/pts/4"), "/dev/pts/4");
    // The resolver is shared by the whole process and would otherwise go on serving a map whose
    // device tree ends with this test.
    platform::InstallPortResolver(nullptr);
}

} // namespace
