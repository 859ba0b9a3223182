#pragma once

// A sysfs tree in a temporary folder, laid out as the kernel lays out serial devices: a class link
// per tty, the device node bound to its driver under /sys/bus, USB ids on the USB device above it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct UsbDevice {
    QString vendor, product, name; // name empty: the device has no product string
};

class FakeSysfs {
public:
    FakeSysfs() { EXPECT_TRUE(m_dir.isValid()); }
    QString Root() const { return m_dir.path(); }

    // A USB serial adapter (bus "usb-serial", node below the interface) or a CDC-ACM device (bus
    // "usb", node is the interface).
    void AddUsb(const QString& tty, const QString& bus, const QString& driver, const UsbDevice& usb)
    {
        const QString usbDir = Sys("devices/pci0000:00/usb1/1-" + QString::number(++m_usbCount));
        Write(usbDir + "/idVendor", usb.vendor);
        Write(usbDir + "/idProduct", usb.product);
        if (!usb.name.isEmpty())
            Write(usbDir + "/product", usb.name);
        QString nodeDir = usbDir + "/1-" + QString::number(m_usbCount) + ":1.0";
        if (bus == "usb-serial")
            nodeDir += "/" + tty;
        Bind(tty, nodeDir, bus, driver);
    }

    // An on-board UART of the given port type (0: not fitted), bound to `driver` on `bus`.
    void AddUart(const QString& tty, const QString& type, const QString& bus = "platform",
                 const QString& driver = "serial8250")
    {
        const QString nodeDir = Sys("devices/platform/" + driver + "." + tty);
        Bind(tty, nodeDir, bus, driver);
        Write(nodeDir + "/tty/" + tty + "/type", type);
    }

    // A UART as newer kernels show it: the tty's device is a serial-base port below a serial-base
    // controller, below the hardware device that is bound to the real driver.
    void AddUartBehindSerialBase(const QString& tty, const QString& bus, const QString& driver, const QString& type)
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
        Write(ttyDir + "/type", type);
        Link(ttyDir, Sys("class/tty/" + tty));
    }

    // A tty without a device node (virtual consoles, ptmx, rfcomm).
    void AddVirtual(const QString& tty)
    {
        const QString ttyDir = Sys("devices/virtual/tty/" + tty);
        QDir().mkpath(ttyDir);
        Link(ttyDir, Sys("class/tty/" + tty));
    }

    // Unplugging takes the tty out of its class.
    void Remove(const QString& tty) { EXPECT_TRUE(QFile::remove(Sys("class/tty/" + tty))); }

private:
    QString Sys(const QString& rel) const { return Root() + "/sys/" + rel; }

    void Bind(const QString& tty, const QString& nodeDir, const QString& bus, const QString& driver)
    {
        const QString driverDir = Sys("bus/" + bus + "/drivers/" + driver);
        const QString ttyDir = nodeDir + "/tty/" + tty;
        QDir().mkpath(driverDir);
        QDir().mkpath(ttyDir);
        if (!QFile::exists(nodeDir + "/driver"))
            Link(driverDir, nodeDir + "/driver");
        Link(nodeDir, ttyDir + "/device");
        Link(ttyDir, Sys("class/tty/" + tty));
    }

    static void Link(const QString& target, const QString& link)
    {
        QDir().mkpath(QFileInfo(link).path());
        EXPECT_TRUE(QFile::link(target, link)) << link.toStdString();
    }

    static void Write(const QString& path, const QString& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8() + "\n");
    }

    QTemporaryDir m_dir;
    int m_usbCount = 0;
    int m_uartCount = 0;
};

inline const UsbDevice kCp2102{"10c4", "ea60", "CP2102 USB to UART Bridge Controller"};
inline const UsbDevice kFtdiWithoutName{"0403", "6001", ""};
inline const UsbDevice kGnssReceiver{"1234", "5678", "USB GNSS Receiver"};
