// Port names and the device directory, against a fake sysfs tree laid out like the kernel's.
#include "platform/core/PortResolver.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::PortMap;

struct UsbIds {
    QString vendor, product, name;
};

class FakeSysfs {
public:
    FakeSysfs() { EXPECT_TRUE(m_dir.isValid()); }
    QString Root() const { return m_dir.path(); }

    // A tty whose device node is bound to driver under /sys/bus/<bus>/drivers; usb puts the node
    // below a USB device carrying the ids; type writes the UART port type.
    void AddTty(const QString& tty, const QString& bus, const QString& driver, const UsbIds* usb = nullptr,
                const QString& type = {})
    {
        const QString driverDir = Sys("bus/" + bus + "/drivers/" + driver);
        QDir().mkpath(driverDir);
        QString deviceDir;
        if (usb) {
            const QString usbDir = Sys("devices/pci0000:00/usb1/1-" + QString::number(++m_usbCount));
            QDir().mkpath(usbDir);
            Write(usbDir + "/idVendor", usb->vendor);
            Write(usbDir + "/idProduct", usb->product);
            if (!usb->name.isEmpty())
                Write(usbDir + "/product", usb->name);
            deviceDir = usbDir + "/1-" + QString::number(m_usbCount) + ":1.0";
            if (bus == "usb-serial")
                deviceDir += "/" + tty;
        } else {
            deviceDir = Sys("devices/platform/" + driver + "." + tty);
        }
        const QString ttyDir = deviceDir + "/tty/" + tty;
        QDir().mkpath(ttyDir);
        Link(driverDir, deviceDir + "/driver");
        Link(deviceDir, ttyDir + "/device");
        if (!type.isEmpty())
            Write(ttyDir + "/type", type + "\n");
        AddClassLink(tty, ttyDir);
    }

    // A UART as newer kernels show it: the tty's device is a serial-base port below a serial-base
    // controller, below the hardware device that is bound to the real driver.
    void AddTtyBehindSerialBase(const QString& tty, const QString& bus, const QString& driver, const QString& type)
    {
        const QString baseBus = Sys("bus/serial-base");
        QDir().mkpath(baseBus + "/drivers/ctrl");
        QDir().mkpath(baseBus + "/drivers/port");
        QDir().mkpath(Sys("bus/" + bus + "/drivers/" + driver));
        const QString hardware = Sys("devices/pnp0/00:0" + QString::number(++m_uartCount));
        const QString controller = hardware + "/" + QFileInfo(hardware).fileName() + ":0";
        const QString port = controller + "/" + QFileInfo(controller).fileName() + ".0";
        const QString ttyDir = port + "/tty/" + tty;
        QDir().mkpath(ttyDir);
        Link(Sys("bus/" + bus + "/drivers/" + driver), hardware + "/driver");
        Link(baseBus, controller + "/subsystem");
        Link(baseBus + "/drivers/ctrl", controller + "/driver");
        Link(baseBus, port + "/subsystem");
        Link(baseBus + "/drivers/port", port + "/driver");
        Link(port, ttyDir + "/device");
        Write(ttyDir + "/type", type + "\n");
        AddClassLink(tty, ttyDir);
    }

    void AddVirtualTty(const QString& tty)
    {
        const QString ttyDir = Sys("devices/virtual/tty/" + tty);
        QDir().mkpath(ttyDir);
        AddClassLink(tty, ttyDir);
    }

    void Remove(const QString& tty) { QFile::remove(Sys("class/tty/" + tty)); }

private:
    QString Sys(const QString& rel) const { return Root() + "/sys/" + rel; }
    void AddClassLink(const QString& tty, const QString& target)
    {
        QDir().mkpath(Sys("class/tty"));
        Link(target, Sys("class/tty/" + tty));
    }
    static void Link(const QString& target, const QString& link) { ASSERT_TRUE(QFile::link(target, link)); }
    static void Write(const QString& path, const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8() + "\n");
    }

    QTemporaryDir m_dir;
    int m_usbCount = 0;
    int m_uartCount = 0;
};

const UsbIds kCp210x{"10c4", "ea60", "CP2102 USB to UART Bridge Controller"};
const UsbIds kFtdiNoName{"0403", "6001", ""};
const UsbIds kAcm{"abcd", "1234", "USB GPS Receiver"};

FakeSysfs& TypicalMachine(FakeSysfs& fs)
{
    fs.AddTty("ttyUSB0", "usb-serial", "cp210x", &kCp210x);
    fs.AddTty("ttyUSB1", "usb-serial", "ftdi_sio", &kFtdiNoName);
    fs.AddTty("ttyACM0", "usb", "cdc_acm", &kAcm);
    fs.AddTty("ttyS0", "pnp", "serial", nullptr, "4");
    fs.AddTty("ttyS1", "platform", "serial8250", nullptr, "0");
    fs.AddTty("ttyS10", "platform", "serial8250", nullptr, "4");
    fs.AddTty("ttyS2", "platform", "serial8250", nullptr, "4");
    fs.AddVirtualTty("tty0");
    fs.AddVirtualTty("ptmx");
    fs.AddVirtualTty("rfcomm0");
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
    ASSERT_EQ(devices.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].tty);
        EXPECT_EQ(devices[i].ttyName, expected[i].tty);
        EXPECT_EQ(devices[i].devicePath, QString("/dev/") + expected[i].tty);
        EXPECT_EQ(devices[i].driverPath, expected[i].driverPath);
        EXPECT_EQ(devices[i].identifier, expected[i].identifier);
    }
    EXPECT_EQ(devices[0].driverName, "rfcomm");
    EXPECT_EQ(devices[5].driverName, "cp210x");
}

TEST(SerialDevices, UartBehindSerialBasePortsNamesTheHardwareDriver)
{
    FakeSysfs fs;
    fs.AddTtyBehindSerialBase("ttyS0", "pnp", "serial", "4");
    fs.AddTtyBehindSerialBase("ttyS1", "pnp", "serial", "0");
    const QList<platform::SerialDevice> devices = platform::DetectSerialDevices(fs.Root());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].ttyName, "ttyS0");
    EXPECT_EQ(devices[0].driverName, "serial");
    EXPECT_EQ(devices[0].driverPath, "/sys/bus/pnp/drivers/serial");
}

TEST(SerialDevices, MissingSysfsGivesNoDevices)
{
    QTemporaryDir empty;
    EXPECT_TRUE(platform::DetectSerialDevices(empty.path()).isEmpty());
}

TEST(PortMap, PortNumbers)
{
    const struct {
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {"COM1:", 1}, {"COM9:", 9}, {"COM0:", std::nullopt}, {"COM10:", std::nullopt}, {"com1:", std::nullopt},
        {"COM1", std::nullopt}, {"/dev/ttyS0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::PortNumber(QString(c.name)), c.number) << c.name;
    EXPECT_EQ(PortMap::PortName(7), "COM7:");
}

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
    PortMap map(fs.Root());
    map.Pin(1, "/dev/pts/5");
    map.Pin(3, "/dev/ttyUSB1");
    map.Refresh();
    EXPECT_EQ(Paths(map), QStringList({"/dev/pts/5", "/dev/rfcomm0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0",
                                       "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", ""}));

    const platform::PortEntry pinnedPty = map.Entry(1);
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
    EXPECT_EQ(map.Entry(0).devicePath, "");
    EXPECT_EQ(map.Entry(10).devicePath, "");
}

TEST(PortMap, DeviceKeepsItsNameWhileOthersComeAndGo)
{
    FakeSysfs fs;
    fs.AddTty("ttyUSB0", "usb-serial", "cp210x", &kCp210x);
    fs.AddTty("ttyUSB1", "usb-serial", "ftdi_sio", &kFtdiNoName);
    PortMap map(fs.Root());
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "/dev/ttyUSB0");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    fs.Remove("ttyUSB0");
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    // ttyACM0 sorts first but takes the lowest free name; ttyUSB1 does not move.
    fs.AddTty("ttyACM0", "usb", "cdc_acm", &kAcm);
    map.Refresh();
    EXPECT_EQ(map.ResolvePath(u"COM1:"), "/dev/ttyACM0");
    EXPECT_EQ(map.ResolvePath(u"COM2:"), "/dev/ttyUSB1");

    // Pinning a name frees it of its device, which moves to the lowest free name.
    map.Pin(2, "/dev/pts/9");
    map.Refresh();
    EXPECT_EQ(Paths(map).mid(0, 3), QStringList({"/dev/ttyACM0", "/dev/pts/9", "/dev/ttyUSB1"}));
}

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
        QSettings settings = platform::UserSettings();
        settings.setValue("Ports/COM2", "/dev/serial/by-id/usb-gps");
        settings.setValue("Ports/COM5", "  /dev/rfcomm3 ");
    }
    FakeSysfs fs;
    fs.AddTty("ttyUSB0", "usb-serial", "cp210x", &kCp210x);
    PortMap map(fs.Root());
    QSettings settings = platform::UserSettings();
    map.LoadPins(settings);
    map.Refresh();
    EXPECT_EQ(Paths(map).mid(0, 5),
              QStringList({"/dev/ttyUSB0", "/dev/serial/by-id/usb-gps", "", "", "/dev/rfcomm3"}));
    settings.remove("Ports");
}

TEST(PortMap, InstalledResolverServesSerialPorts)
{
    FakeSysfs fs;
    auto map = std::make_shared<PortMap>(fs.Root());
    platform::InstallPortMapResolver(map);
    EXPECT_EQ(platform::ResolvePortPath(u"COM1:"), "");
    // A device plugged in after installation is found on the next lookup.
    fs.AddTty("ttyACM0", "usb", "cdc_acm", &kAcm);
    EXPECT_EQ(platform::ResolvePortPath(u"COM1:"), "/dev/ttyACM0");
    EXPECT_EQ(platform::ResolvePortPath(u"/dev/pts/4"), "/dev/pts/4");
    platform::InstallPortResolver(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The user's settings must not be read or written: point them into a folder of our own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
