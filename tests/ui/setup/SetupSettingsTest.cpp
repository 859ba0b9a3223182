// The settings steps against the real per-user store in a temporary configuration folder.
#include "ui/setup/SetupSettings.h"

#include "ui/setup/InterferenceSetup.h"

#include "QtPrinters.h"
#include "platform/ports/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString ConfPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zelmor/Satlook.conf";
}

QByteArray ReadConf()
{
    QFile file(ConfPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case starts from no settings file. The store caches what it read, so it is shown the empty
// state once; any file written afterwards differs from it in size and is read afresh.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(ConfPath());
        platform::UserSettings().sync();
    }

    static void WriteConf(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(ConfPath()).path());
        QFile file(ConfPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static SetupSettings Loaded()
    {
        SetupSettings settings;
        settings.LoadSettings();
        return settings;
    }
};

TEST_F(SettingsStore, FirstRunReadsDefaultsAndWritesNothing)
{
    const SetupSettings settings = Loaded();
    EXPECT_EQ(settings.m_strPortName, "COM1:");
    EXPECT_EQ(settings.m_nBaudRate, 4800);
    EXPECT_EQ(settings.m_nDemoMode, 0);
    EXPECT_EQ(settings.m_nAllSystems, 0);
    EXPECT_FALSE(QFile::exists(ConfPath()));
}

TEST_F(SettingsStore, SaveWritesTheThreeValuesInTheApplicationKey)
{
    SetupSettings settings = Loaded();
    settings.m_strBaudRate = "4800";
    settings.SaveSettings();

    QSettings store(ConfPath(), QSettings::IniFormat);
    EXPECT_EQ(store.childGroups(), QStringList());
    EXPECT_EQ(store.value("PortName").toString(), "COM1:");
    EXPECT_EQ(store.value("BaudRate").toString(), "4800");
    EXPECT_EQ(store.value("DemoMode").toString(), "0");
    EXPECT_FALSE(store.contains("AllSystems")) << "only ever read";
}

TEST_F(SettingsStore, AllSystemsIsReadAndKeptButNeverWritten)
{
    WriteConf("[General]\nPortName=COM2:\nAllSystems=1\n");
    SetupSettings settings = Loaded();
    EXPECT_EQ(settings.m_nAllSystems, 1);
    settings.m_nAllSystems = 0;
    settings.m_strBaudRate = "4800";
    settings.SaveSettings();
    EXPECT_EQ(Loaded().m_nAllSystems, 1) << "the user's value stays as the user wrote it";
}

TEST_F(SettingsStore, IntegerValuesReadOnlyWhenWholeDecimal32BitNumbers)
{
    // Both integer values follow one rule; nothing means the default (BaudRate 4800, DemoMode 0).
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"9600", 9600},
        {"+57600", 57600},
        {"-1", -1},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"14401", 14401},
        {"abc", {}},
        {"4800x", {}},
        {"99999999999", {}},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"", {}},
        {"+", {}},
        {"0x12C0", {}},
        {"4800.0", {}},
        {"\" 4800\"", {}},
        {"1e3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        WriteConf(QByteArray("[General]\nBaudRate=") + c.text + "\nDemoMode=" + c.text + "\nAllSystems=" + c.text +
                  "\n");
        const SetupSettings settings = Loaded();
        EXPECT_EQ(settings.m_nBaudRate, c.value.value_or(4800));
        EXPECT_EQ(settings.m_nDemoMode, c.value.value_or(0));
        EXPECT_EQ(settings.m_nAllSystems, c.value.value_or(0));
    }
}

TEST_F(SettingsStore, WholeEntryWrittenByAnotherToolIsRewrittenAsTheBarePortName)
{
    WriteConf("[General]\nPortName=COM3: CP2102 USB to UART (ttyUSB0)\nBaudRate=9600\nDemoMode=1\n");
    SetupSettings settings = Loaded();
    EXPECT_EQ(settings.m_strPortName, "COM3: CP2102 USB to UART (ttyUSB0)");
    EXPECT_EQ(settings.m_nDemoMode, 1);
    settings.m_strBaudRate = "9600";
    settings.SaveSettings();

    const SetupSettings reread = Loaded();
    EXPECT_EQ(reread.m_strPortName, "COM3:");
    EXPECT_EQ(reread.m_nBaudRate, 9600);
    EXPECT_EQ(reread.m_nDemoMode, 1);
}

TEST_F(SettingsStore, SaveCutsThePortNameAndTakesTheLeadingBaudNumber)
{
    const struct {
        const char* portName;
        const char* baudText;
        const char* savedPortName;
        int savedBaudRate;
    } cases[] = {
        {"COM2:", "115200", "COM2:", 115200},
        {"COM4: Foo, Inc. GPS (ttyACM0)", "38400", "COM4:", 38400},
        {"COM5", "", "", 0},
        {"", "abc", "", 0},
        {"a:b:c", "4800 baud", "a:", 4800},
        {"COM1:", "-12x", "COM1:", -12},
        {"COM1:", "99999999999", "COM1:", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portName);
        SetupSettings settings;
        settings.m_strPortName = c.portName;
        settings.m_strBaudRate = c.baudText;
        settings.SaveSettings();
        EXPECT_EQ(settings.m_nBaudRate, c.savedBaudRate);
        const SetupSettings reread = Loaded();
        EXPECT_EQ(reread.m_strPortName, c.savedPortName);
        EXPECT_EQ(reread.m_nBaudRate, c.savedBaudRate);
    }
}

TEST_F(SettingsStore, SaveKeepsTheOtherGroupsOfTheFile)
{
    WriteConf("[General]\nPortName=COM1:\n\n[Ports]\nCOM2=/dev/rfcomm0\n");
    SetupSettings settings = Loaded();
    settings.m_strPortName = "COM2: rfcomm (rfcomm0)";
    settings.m_strBaudRate = "4800";
    settings.SaveSettings();
    QSettings store(ConfPath(), QSettings::IniFormat);
    EXPECT_EQ(store.value("Ports/COM2").toString(), "/dev/rfcomm0");
    EXPECT_EQ(store.value("PortName").toString(), "COM2:");
}

TEST_F(SettingsStore, LeavingWithoutSaveKeepsTheFileAsItWas)
{
    const QByteArray before = "[General]\nPortName=COM7:\nBaudRate=19200\nDemoMode=1\n";
    WriteConf(before);
    SetupSettings settings = Loaded();
    settings.m_strPortName = "COM2:";
    settings.m_strBaudRate = "4800";
    EXPECT_EQ(ReadConf(), before);
}

TEST_F(SettingsStore, CorruptFileReadsAsDefaultsAndSaveRewritesIt)
{
    // A section header cut off in the middle: the store reports a format error.
    WriteConf("[General]\nPortName=COM6:\nBaudRate=9600\n[Por");
    const SetupSettings corrupt = Loaded();
    EXPECT_EQ(corrupt.m_strPortName, "COM1:");
    EXPECT_EQ(corrupt.m_nBaudRate, 4800);

    SetupSettings settings = corrupt;
    settings.m_strPortName = "COM2:";
    settings.m_strBaudRate = "38400";
    settings.SaveSettings();
    EXPECT_EQ(QSettings(ConfPath(), QSettings::IniFormat).status(), QSettings::NoError);
    const SetupSettings reread = Loaded();
    EXPECT_EQ(reread.m_strPortName, "COM2:");
    EXPECT_EQ(reread.m_nBaudRate, 38400);
}

TEST_F(SettingsStore, PortNameThatIsNoTextReadsAsDefault)
{
    const struct {
        const char* line;
        const char* portName;
    } cases[] = {
        {"PortName=COM8:", "COM8:"},
        {"PortName=", ""},
        {"PortName=COM4: Foo, Inc. GPS", "COM4: Foo, Inc. GPS"},
        {"PortName=@ByteArray(COM2:)", "COM1:"},
        {"PortName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "COM1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        WriteConf(QByteArray("[General]\n") + c.line + "\n");
        EXPECT_EQ(Loaded().m_strPortName, c.portName);
    }
}

// The interference watch's thresholds in the Interference group: a value its threshold does not
// take leaves the default, and the others are read all the same.
TEST_F(SettingsStore, InterferenceThresholdsTakeGoodValuesAndKeepTheDefaultForBadOnes)
{
    const InterferenceThresholds defaults;
    const struct {
        const char* line;
        double dropWarning;
        int minSignals;
    } cases[] = {
        {"drop_warning=8", 8, defaults.minSignals},
        {"drop_warning=8.5\nmin_signals=6", 8.5, 6},
        {"drop_warning=loud", defaults.dropWarning, defaults.minSignals},
        {"drop_warning=-3", defaults.dropWarning, defaults.minSignals},
        {"drop_warning=nan\nmin_signals=6", defaults.dropWarning, 6},
        {"min_signals=4.5\ndrop_warning=7", 7, defaults.minSignals},
        {"min_signals=\"3,4\"", defaults.dropWarning, defaults.minSignals},
        {"min_signals=3,4", defaults.dropWarning, defaults.minSignals},
        {"min_signals=", defaults.dropWarning, defaults.minSignals},
        {"dropWarning=9\nunknown=1", defaults.dropWarning, defaults.minSignals},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        WriteConf(QByteArray("[Interference]\n") + c.line + "\n");
        const InterferenceThresholds loaded = LoadInterferenceThresholds();
        EXPECT_EQ(loaded.dropWarning, c.dropWarning);
        EXPECT_EQ(loaded.minSignals, c.minSignals);
        EXPECT_EQ(loaded.dropCritical, defaults.dropCritical);
    }
    // Nothing of a file that does not parse cleanly is taken.
    SetUp();
    WriteConf("[Interference]\ndrop_warning=8\n[Gen");
    EXPECT_EQ(LoadInterferenceThresholds().dropWarning, defaults.dropWarning);
}

} // namespace
