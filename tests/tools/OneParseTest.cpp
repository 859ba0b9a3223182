// Every received line is parsed once, however many watch it: the reader's decoding, the Field
// page's epochs, the monitor's report, a bench track and a recording all read the line the reader
// parsed. The sentence layer's entry points are counted through the linker's --wrap, so the
// product carries no counter.
#include "NmeaLines.h"

#include "gps/receiver/GPSReadThread.h"
#include "gps/sky/GPSReadObserver.h"
#include "gps/stats/FieldEpochQueue.h"
#include "platform/core/AutoResetEvent.h"
#include "tools/Recording.h"
#include "tools/bench/ReceiverTrack.h"
#include "tools/monitor/FieldReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int g_parses = 0;    // ParseGga, ParseGsa, ParseGsv and ParseRmc
int g_checksums = 0; // HasValidChecksum

} // namespace

// The wrapped entry points (the mangled names the linker is told in CMakeLists.txt).
extern "C" {
bool __real__Z8ParseGgaSt17basic_string_viewIDsSt11char_traitsIDsEER11GgaSentence(std::u16string_view, GgaSentence&);
bool __real__Z8ParseGsaSt17basic_string_viewIDsSt11char_traitsIDsEER11GsaSentence(std::u16string_view, GsaSentence&);
bool __real__Z8ParseGsvSt17basic_string_viewIDsSt11char_traitsIDsEER11GsvSentence(std::u16string_view, GsvSentence&);
bool __real__Z8ParseRmcSt17basic_string_viewIDsSt11char_traitsIDsEER11RmcSentence(std::u16string_view, RmcSentence&);
bool __real__Z16HasValidChecksumSt17basic_string_viewIDsSt11char_traitsIDsEE(std::u16string_view);

bool __wrap__Z8ParseGgaSt17basic_string_viewIDsSt11char_traitsIDsEER11GgaSentence(std::u16string_view b, GgaSentence& s)
{
    ++g_parses;
    return __real__Z8ParseGgaSt17basic_string_viewIDsSt11char_traitsIDsEER11GgaSentence(b, s);
}
bool __wrap__Z8ParseGsaSt17basic_string_viewIDsSt11char_traitsIDsEER11GsaSentence(std::u16string_view b, GsaSentence& s)
{
    ++g_parses;
    return __real__Z8ParseGsaSt17basic_string_viewIDsSt11char_traitsIDsEER11GsaSentence(b, s);
}
bool __wrap__Z8ParseGsvSt17basic_string_viewIDsSt11char_traitsIDsEER11GsvSentence(std::u16string_view b, GsvSentence& s)
{
    ++g_parses;
    return __real__Z8ParseGsvSt17basic_string_viewIDsSt11char_traitsIDsEER11GsvSentence(b, s);
}
bool __wrap__Z8ParseRmcSt17basic_string_viewIDsSt11char_traitsIDsEER11RmcSentence(std::u16string_view b, RmcSentence& s)
{
    ++g_parses;
    return __real__Z8ParseRmcSt17basic_string_viewIDsSt11char_traitsIDsEER11RmcSentence(b, s);
}
bool __wrap__Z16HasValidChecksumSt17basic_string_viewIDsSt11char_traitsIDsEE(std::u16string_view line)
{
    ++g_checksums;
    return __real__Z16HasValidChecksumSt17basic_string_viewIDsSt11char_traitsIDsEE(line);
}
}

namespace {

// Hands each line to every subscriber, then notes how often it was parsed and checked since the
// line before it was done with.
class EverySubscriber : public CGPSReadObserver {
public:
    explicit EverySubscriber(const std::string& recordingPath) : m_parses(g_parses), m_checksums(g_checksums)
    {
        EXPECT_TRUE(m_recording.Open(recordingPath)) << m_recording.Error();
        m_report.PortOpened(0);
        m_track.BeginStep({0, std::nullopt, 0, false});
    }
    ~EverySubscriber() override { m_recording.Close(); }

    void OnBytes(std::string_view bytes, std::uint32_t tick) override
    {
        m_recording.Append(bytes);
        m_epochs.OnBytes(bytes, tick);
    }
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override
    {
        m_epochs.OnLine(line, tick);
        m_report.Line(line, tick);
        m_track.Line(line, tick);
        seen.push_back({std::u16string(line.sentence.Text()), g_parses - m_parses, g_checksums - m_checksums});
        m_parses = g_parses;
        m_checksums = g_checksums;
    }

    struct Seen {
        std::u16string line;
        int parses, checksums;
    };
    std::vector<Seen> seen;

private:
    Recording m_recording;
    FieldEpochQueue m_epochs;
    FieldReport m_report;
    ReceiverTrack m_track{std::nullopt, 1000, 10000};
    int m_parses, m_checksums; // the counts when the line before was done with
};

TEST(OneParse, EveryLineIsParsedOnceWhateverWatchesIt)
{
    // Two epochs of a multi-system receiver, with lines the decoders leave alone and a broken one.
    std::string bytes;
    for (const char* time : {"101010", "101011"}) {
        const std::string t(time);
        for (const std::string& s : {"$GNGGA," + t + ",4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,",
                                     "$GPGGA," + t + ",4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,",
                                     std::string("$GNGSA,A,3,01,02,03,04,,,,,,,,,1.5,0.9,1.2,1"),
                                     std::string("$GPGSA,A,3,01,02,03,04,,,,,,,,,1.5,0.9,1.2"),
                                     std::string("$GPGSV,1,1,04,01,40,083,46,02,17,308,41,03,50,100,44,04,60,200,40"),
                                     std::string("$GLGSV,1,1,02,65,40,083,36,66,17,308,31"),
                                     std::string("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"),
                                     "$GNRMC," + t + ",A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,",
                                     "$GPRMC," + t + ",A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,"})
            bytes += Line(WithChecksum(s));
        bytes += "$GPGGA,broken*00\r\nnoise\r\n";
    }
    const std::string recording =
        (std::filesystem::temp_directory_path() / ("one_parse_" + std::to_string(getpid()) + ".nmea")).string();
    for (const bool allSystems : {false, true}) {
        SCOPED_TRACE(allSystems ? "all systems" : "default");
        platform::AutoResetEvent started{true}, finished{true};
        CGPSReadThread reader{nullptr, nullptr, 1024, &started, &finished};
        reader.m_bAllSystems = allSystems;
        EverySubscriber subscribers(recording);
        reader.m_pObserver = &subscribers;
        CGPSReadThread::PollState state;
        reader.Poll(state, bytes, 1000);

        ASSERT_EQ(subscribers.seen.size(), 22u);
        for (const auto& s : subscribers.seen) {
            SCOPED_TRACE(std::string(s.line.begin(), s.line.end()));
            const bool sentence = s.line.starts_with(u"$");
            EXPECT_EQ(s.checksums, sentence ? 1 : 0);
            // The four decoded types with a valid checksum are parsed, once; others never.
            const bool decodedType = sentence && s.line.find(u"VTG") == std::u16string::npos &&
                                     s.line.find(u"broken") == std::u16string::npos;
            EXPECT_EQ(s.parses, decodedType ? 1 : 0);
        }
    }
    std::filesystem::remove(recording);
}

} // namespace
