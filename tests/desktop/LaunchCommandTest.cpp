#include "desktop/LaunchCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {

using desktop::IniPathBeside;
using desktop::InstallerCommandLine;
using desktop::InstallerPathFromValue;
using desktop::kInstallerValueBytes;

struct IniCase {
    const char* name;
    const char* launcherPath;
    const char* iniPath;
};

void PrintTo(const IniCase& c, std::ostream* os)
{
    *os << c.launcherPath;
}

class IniPathTest : public testing::TestWithParam<IniCase> {};

TEST_P(IniPathTest, IsTheLaunchersFolderPlusTheIniName)
{
    EXPECT_EQ(IniPathBeside(GetParam().launcherPath), GetParam().iniPath);
}

INSTANTIATE_TEST_SUITE_P(LauncherPaths, IniPathTest,
                         testing::Values(IniCase{"LocalFolder", "D:\\pkg\\setup.exe", "D:\\pkg\\setup.ini"},
                                         IniCase{"DriveRoot", "E:\\setup.exe", "E:\\setup.ini"},
                                         IniCase{"FolderWithSpaces", "C:\\Program Files\\Sat look\\setup.exe",
                                                 "C:\\Program Files\\Sat look\\setup.ini"},
                                         IniCase{"OtherLauncherName", "D:\\pkg\\install.exe", "D:\\pkg\\setup.ini"},
                                         IniCase{"NetworkPath", "\\\\server\\share\\pkg\\setup.exe", ".\\setup.ini"},
                                         IniCase{"NetworkPathWithSpaces", "\\\\server\\my share\\setup.exe",
                                                 ".\\setup.ini"},
                                         IniCase{"SingleLeadingBackslash", "\\pkg\\setup.exe", "\\pkg\\setup.ini"},
                                         IniCase{"NoBackslash", "setup.exe", "setup.ini"},
                                         IniCase{"ForwardSlashesAreNotSeparators", "D:/pkg/setup.exe", "setup.ini"},
                                         IniCase{"Empty", "", "setup.ini"}),
                         [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

struct CommandCase {
    const char* name;
    const char* installerPath;
    const char* iniPath;
    const char* commandLine;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.installerPath << " | " << c.iniPath;
}

class CommandLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, QuotesBothPathsOneSpaceApart)
{
    EXPECT_EQ(InstallerCommandLine(GetParam().installerPath, GetParam().iniPath), GetParam().commandLine);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CommandLineTest,
    testing::Values(
        CommandCase{"Plain", "C:\\AS\\CEAppMgr.exe", "D:\\pkg\\setup.ini",
                    "\"C:\\AS\\CEAppMgr.exe\" \"D:\\pkg\\setup.ini\""},
        CommandCase{"SpacesInBoth", "C:\\Program Files\\Microsoft ActiveSync\\CEAppMgr.exe", "D:\\my pkg\\setup.ini",
                    "\"C:\\Program Files\\Microsoft ActiveSync\\CEAppMgr.exe\" "
                    "\"D:\\my pkg\\setup.ini\""},
        CommandCase{"NetworkIni", "C:\\AS\\CEAppMgr.exe", ".\\setup.ini", "\"C:\\AS\\CEAppMgr.exe\" \".\\setup.ini\""},
        CommandCase{"EmptyInstallerStartsWithTwoQuotes", "", "D:\\pkg\\setup.ini", "\"\" \"D:\\pkg\\setup.ini\""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(InstallerPathFromValue, StopsAtTheFirstZero)
{
    const char value[] = "C:\\AS\\CEAppMgr.exe\0junk";
    EXPECT_EQ(InstallerPathFromValue(value, sizeof(value)), "C:\\AS\\CEAppMgr.exe");
}

TEST(InstallerPathFromValue, EmptyValueGivesAnEmptyPath)
{
    const char value[] = "";
    EXPECT_EQ(InstallerPathFromValue(value, sizeof(value)), "");
    EXPECT_EQ(InstallerPathFromValue(value, 0), "");
}

TEST(InstallerPathFromValue, ValueWithoutTerminatorIsCutAtTheReadSize)
{
    const char value[] = {'C', ':', '\\', 'a', '.', 'e', 'x', 'e', 'X', 'Y'};
    EXPECT_EQ(InstallerPathFromValue(value, 8), "C:\\a.exe");
}

// A value that fills the whole buffer with no zero byte: the path is the whole buffer, and the
// guard bytes right behind it never show up in the path, even when the size read claims more.
TEST(InstallerPathFromValue, FullBufferWithoutTerminatorIsNotOverRead)
{
    struct {
        std::array<char, kInstallerValueBytes> value;
        std::array<char, 8> guard;
    } buffer;
    buffer.value.fill('a');
    buffer.guard.fill('Z');

    const std::string path = InstallerPathFromValue(buffer.value.data(), kInstallerValueBytes);
    EXPECT_EQ(path, std::string(kInstallerValueBytes, 'a'));

    const std::string claimedLonger =
        InstallerPathFromValue(buffer.value.data(), kInstallerValueBytes + buffer.guard.size());
    EXPECT_EQ(claimedLonger, std::string(kInstallerValueBytes, 'a'));
}

} // namespace
