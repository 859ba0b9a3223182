// The serial port against real pseudo-terminals.
#include "ExclusiveMode.h"
#include "PtyPair.h"

#include "gps/receiver/ColdStart.h"
#include "gps/source/SerialCom.h"
#include "gps/source/SerialLine.h"
#include "platform/core/PortResolver.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

class SerialComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Ok()); }
    bool OpenPty(CSerialCom& com, std::uint32_t baud = 4800) { return com.Open(pty.SlaveName(), baud, kFraming8N1); }

    PtyPair pty;
};

bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST_F(SerialComTest, OpenSetsARawLineWithoutFlowControl)
{
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com)) << com.LastError();
    EXPECT_NE(com.m_hCom, CSerialCom::kInvalidHandle);
    EXPECT_TRUE(com.LastError().empty());

    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(SerialComTest, EveryRateOfTheListIsSetExactly)
{
    // 14400 has no B-constant on Linux; it must still reach the line exactly.
    for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 57600u, 115200u}) {
        CSerialCom com;
        ASSERT_TRUE(OpenPty(com, baud)) << baud << ": " << com.LastError();
        EXPECT_EQ(serial_line::ReadSpeed(pty.Master()), baud);
        EXPECT_EQ(serial_line::ReadSpeed(com.m_hCom), baud);
    }
}

TEST_F(SerialComTest, OpenFailuresLeaveTheObjectClosed)
{
    const struct {
        const char* what;
        std::u16string name;
        std::uint32_t baud;
        std::uint8_t byteSize;
        int expectedErrno;
    } cases[] = {
        {"missing device", u"/dev/satlook-no-such-tty", 4800, 8, ENOENT},
        {"not a terminal", u"/dev/null", 4800, 8, ENOTTY},
        {"baud 0 means hang-up", pty.SlaveName(), 0, 8, EINVAL},
        {"byte size the line cannot take", pty.SlaveName(), 4800, 9, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSerialCom com;
        EXPECT_FALSE(com.Open(c.name, c.baud, {c.byteSize, 0, 0}));
        EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
        EXPECT_EQ(com.LastErrorCode(), c.expectedErrno);
        EXPECT_FALSE(com.LastError().empty());
    }
    CSerialCom missing;
    EXPECT_FALSE(missing.Open(u"/dev/satlook-no-such-tty", 4800, kFraming8N1));
    EXPECT_EQ(missing.LastError(), "/dev/satlook-no-such-tty: No such file or directory");
}

TEST_F(SerialComTest, OpenIsExclusive)
{
    CSerialCom first;
    CSerialCom second;
    ASSERT_TRUE(OpenPty(first));
    EXPECT_FALSE(OpenPty(second));
    EXPECT_EQ(second.m_hCom, CSerialCom::kInvalidHandle);
    EXPECT_EQ(second.LastErrorCode(), EBUSY);
    first.Close();
    EXPECT_TRUE(OpenPty(second)) << second.LastError();
}

// The test holds only the master, so the terminal outlives every close and keeps what the port
// left behind, as with a pty bridge. Each round opens again at once, which as an ordinary user
// fails while the exclusive mode stays; as root the mode is asked for directly.
TEST_F(SerialComTest, CloseLeavesTheDeviceFreeForAnyUser)
{
    const struct {
        const char* what;
        std::uint8_t byteSize;
        bool opens;
    } cases[] = {
        {"closed after use", 8, true},
        {"open refused for its line settings", 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 3; ++round) {
            CSerialCom com;
            ASSERT_EQ(com.Open(pty.SlaveName(), 4800, {c.byteSize, 0, 0}), c.opens) << round << ": " << com.LastError();
            com.Close();
            EXPECT_FALSE(IsLeftExclusive(pty.SlavePath())) << round;
        }
    }
}

TEST_F(SerialComTest, CloseReleasesTheLockWhileACopyOfTheDescriptorLives)
{
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com));
    // As a child process forked while the port is open holds one.
    const int copy = ::dup(com.m_hCom);
    ASSERT_GE(copy, 0);
    com.Close();
    CSerialCom next;
    EXPECT_TRUE(OpenPty(next)) << next.LastError();
    ::close(copy);
}

TEST_F(SerialComTest, CloseKeepsTheExclusiveModeAnotherOpenerSet)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can open a terminal that another opener made exclusive";
    const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com)) << com.LastError();
    com.Close();
    EXPECT_TRUE(IsLeftExclusive(pty.SlavePath()));
    ::close(other);
}

TEST_F(SerialComTest, ReadWithNothingWaitingSucceedsWithZero)
{
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com));
    char buf[64];
    std::uint32_t n = 99;
    EXPECT_TRUE(com.Read(buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
}

TEST_F(SerialComTest, BytesTravelBothWays)
{
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com));
    std::uint32_t written = 0;
    EXPECT_TRUE(com.Write(ColdStartSentence.data(), ColdStartSentence.size(), &written));
    EXPECT_EQ(written, ColdStartSentence.size());
    EXPECT_EQ(pty.Receive(ColdStartSentence.size()), ColdStartSentence);

    // Every byte value arrives unchanged, CR LF and zero bytes included.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    ASSERT_TRUE(pty.Send(all));
    std::string got;
    for (int tries = 0; tries < 200 && got.size() < all.size(); ++tries) {
        char buf[512];
        std::uint32_t n = 0;
        ASSERT_TRUE(com.Read(buf, sizeof buf, &n));
        got.append(buf, n);
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, all);
}

TEST_F(SerialComTest, WriteGivesUpWhenTheLineStaysFull)
{
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com));
    // Fill every buffer between the two ends until it takes nothing more; the master never reads.
    const std::string block(4096, 'x');
    for (bool tookSome = true; tookSome;) {
        tookSome = false;
        while (::write(com.m_hCom, block.data(), block.size()) > 0)
            tookSome = true;
        ASSERT_EQ(errno, EAGAIN);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::uint32_t written = 99;
    EXPECT_TRUE(com.Write(ColdStartSentence.data(), ColdStartSentence.size(), &written));
    EXPECT_LT(written, ColdStartSentence.size());
}

TEST_F(SerialComTest, ClosedObjectRefusesReadAndWrite)
{
    CSerialCom com;
    char buf[8] = {};
    std::uint32_t n = 99;
    EXPECT_FALSE(com.Read(buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(com.Write(buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
    com.Close();
    com.Close();
    EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
}

TEST_F(SerialComTest, ReopenClosesTheOldDevice)
{
    PtyPair other;
    ASSERT_TRUE(other.Ok());
    CSerialCom com;
    ASSERT_TRUE(OpenPty(com));
    ASSERT_TRUE(com.Open(other.SlaveName(), 9600, kFraming8N1));
    EXPECT_EQ(serial_line::ReadSpeed(com.m_hCom), 9600u);

    CSerialCom probe;
    EXPECT_TRUE(OpenPty(probe)) << "the first device is still held: " << probe.LastError();
    probe.Close();

    // A failing reopen leaves nothing open either.
    EXPECT_FALSE(com.Open(u"/dev/satlook-no-such-tty", 4800, kFraming8N1));
    EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
    EXPECT_TRUE(probe.Open(other.SlaveName(), 4800, kFraming8N1)) << probe.LastError();
}

TEST_F(SerialComTest, DestructorClosesTheDevice)
{
    int fd = -1;
    {
        CSerialCom com;
        ASSERT_TRUE(OpenPty(com));
        fd = com.m_hCom;
        EXPECT_TRUE(IsOpenDescriptor(fd));
    }
    EXPECT_FALSE(IsOpenDescriptor(fd));
    CSerialCom again;
    EXPECT_TRUE(OpenPty(again)) << again.LastError();
}

TEST_F(SerialComTest, PortNamesGoThroughTheInstalledResolver)
{
    const std::string path = pty.SlavePath();
    platform::InstallPortResolver([path](std::u16string_view name) { return name == u"COM1:" ? path : std::string(); });
    CSerialCom com;
    EXPECT_TRUE(com.Open(u"COM1:", 4800, kFraming8N1)) << com.LastError();
    CSerialCom unmapped;
    EXPECT_FALSE(unmapped.Open(u"COM2:", 4800, kFraming8N1));
    EXPECT_EQ(unmapped.LastErrorCode(), ENODEV);
    EXPECT_EQ(unmapped.LastError(), "COM2: no device is assigned to this port name");
    platform::InstallPortResolver(nullptr);
}

} // namespace
