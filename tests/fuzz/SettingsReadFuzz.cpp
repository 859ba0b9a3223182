// The settings read fed an arbitrary settings file: the input becomes the per-user store's file
// and LoadSettings must come back with the defaults or with values the store really held.

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "ui/setup/SetupSettings.h"

namespace {

// One private config folder for the whole run, set before the first store is opened.
struct Store {
    QTemporaryDir home;
    QString filePath;
    long long writes = 0;

    Store()
    {
        if (!home.isValid())
            std::abort();
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        QDir(home.path()).mkpath(QStringLiteral("Zelmor"));
        filePath = home.path() + QStringLiteral("/Zelmor/Satlook.conf");
    }

    void Write(const std::uint8_t* data, std::size_t size)
    {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        file.close();
        // A new modification time for every input, so that the store never takes a cached
        // copy of the previous input for this one.
        ++writes;
        const timespec times[2] = {{writes, 0}, {writes, 0}};
        if (utimensat(AT_FDCWD, QFile::encodeName(filePath).constData(), times, 0) != 0)
            std::abort();
    }
};

Store& TheStore()
{
    static Store store;
    return store;
}

} // namespace

// The program reads its settings with its window application running (the Setup page does it),
// so the store may rebuild values of GUI types here too.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "settings_read_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Store& store = TheStore();
    store.Write(data, size);
    SetupSettings settings;
    settings.m_strPortName = QStringLiteral("unset");
    settings.LoadSettings();
    if (settings.m_strPortName == QStringLiteral("unset"))
        std::abort(); // LoadSettings must always set the port name
    return 0;
}
