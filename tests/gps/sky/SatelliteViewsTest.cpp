#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gps/nmea/GnssSignals.h"
#include "gps/nmea/GnssSystems.h"
#include "gps/sky/SatelliteList.h"
#include "gps/sky/SatelliteViews.h"

namespace {

std::string Label(const GnssSatellite& s)
{
    const std::u16string label = SatelliteLabel(s);
    return std::string(label.begin(), label.end());
}

std::string Label(SatelliteId id)
{
    GnssSatellite s;
    s.system = id.system;
    s.nNumber = id.number;
    return Label(s);
}

struct NumberingCase {
    GnssSystem context;
    int number;
    const char* label; // "" for no satellite
};

TEST(ClassifySatellite, NumberingConventionsOfRealReceivers)
{
    const GnssSystem gps = GnssSystem::Gps, any = GnssSystem::Unknown;
    const NumberingCase cases[] = {
        {gps, 12, "G12"},
        {gps, 32, "G32"},
        {gps, 33, "S33"},
        {gps, 46, "S46"},
        {gps, 64, "S64"},
        {gps, 120, "S33"},
        {gps, 133, "S46"},
        {gps, 158, "S71"},
        {gps, 65, "R1"},
        {gps, 96, "R32"},
        {gps, 193, "J1"},
        {gps, 200, "J8"},
        {gps, 201, "C1"},
        {gps, 263, "C63"},
        {gps, 301, "E1"},
        {gps, 336, "E36"},
        {gps, 401, "C1"},
        {gps, 463, "C63"},
        {gps, 100, "?100"},
        {gps, 0, ""},
        {gps, -3, ""},
        {any, 7, "G7"},
        {any, 80, "R16"},
        {any, 201, "C1"},
        {any, 307, "E7"},
        {GnssSystem::Glonass, 7, "R7"},
        {GnssSystem::Glonass, 24, "R24"},
        {GnssSystem::Glonass, 65, "R1"},
        {GnssSystem::Galileo, 30, "E30"},
        {GnssSystem::Galileo, 36, "E36"},
        {GnssSystem::Galileo, 301, "E1"},
        {GnssSystem::Galileo, 40, "E40"},
        {GnssSystem::BeiDou, 21, "C21"},
        {GnssSystem::BeiDou, 63, "C63"},
        {GnssSystem::BeiDou, 214, "C14"},
        {GnssSystem::BeiDou, 437, "C37"},
        {GnssSystem::Qzss, 2, "J2"},
        {GnssSystem::Qzss, 193, "J1"},
        {GnssSystem::Qzss, 202, "J10"},
        {GnssSystem::NavIC, 3, "I3"},
        {GnssSystem::NavIC, 20, "I20"},
        {GnssSystem::Galileo, 101, "E1"},
        {GnssSystem::Galileo, 120, "E20"},
        {GnssSystem::Galileo, 136, "E36"},
        {GnssSystem::Galileo, 137, "S50"},
    };
    for (const NumberingCase& c : cases) {
        const SatelliteId id = ClassifySatellite(c.context, c.number);
        EXPECT_EQ(id.number == 0 ? std::string() : Label(id), c.label)
            << "context " << SystemLetter(c.context) << " number " << c.number;
    }
}

TEST(ClassifySatellite, TalkersAndGsaSystemIds)
{
    const struct {
        char16_t a, b;
        bool standard;
        GnssSystem system;
    } talkers[] = {
        {u'G', u'P', true, GnssSystem::Gps},      {u'G', u'L', true, GnssSystem::Glonass},
        {u'G', u'A', true, GnssSystem::Galileo},  {u'G', u'B', true, GnssSystem::BeiDou},
        {u'B', u'D', true, GnssSystem::BeiDou},   {u'G', u'Q', true, GnssSystem::Qzss},
        {u'G', u'I', true, GnssSystem::NavIC},    {u'G', u'N', true, GnssSystem::Unknown},
        {u'Q', u'Z', true, GnssSystem::Qzss},     {u'P', u'Q', true, GnssSystem::BeiDou},
        {u'G', u'X', false, GnssSystem::Unknown}, {u'g', u'p', false, GnssSystem::Unknown},
    };
    for (const auto& t : talkers) {
        Talker talker{};
        ASSERT_EQ(TalkerOf(t.a, t.b, talker), t.standard) << char(t.a) << char(t.b);
        if (t.standard) {
            EXPECT_EQ(TalkerSystem(talker), t.system) << char(t.a) << char(t.b);
        }
    }
    const GnssSystem ids[] = {GnssSystem::Unknown, GnssSystem::Gps,  GnssSystem::Glonass, GnssSystem::Galileo,
                              GnssSystem::BeiDou,  GnssSystem::Qzss, GnssSystem::NavIC,   GnssSystem::Unknown};
    for (int id = 0; id < 8; ++id)
        EXPECT_EQ(GsaSystem(id), ids[id]) << id;
}

// A GSV message of the given series from "number elevation azimuth snr" quadruples; -1 for an
// empty elevation or azimuth.
SatelliteViews::GsvMessage Gsv(Talker talker, int count, int number, std::vector<std::vector<int>> blocks,
                               int signal = SatelliteViews::kNoSignal)
{
    SatelliteViews::GsvMessage m;
    m.talker = talker;
    m.signal = signal;
    m.count = count;
    m.number = number;
    for (const std::vector<int>& b : blocks) {
        SatelliteViews::Block& block = m.blocks[m.blockCount++];
        block.id = ClassifySatellite(TalkerSystem(talker), b[0]);
        block.bHasPosition = b[1] >= 0 && b[2] >= 0;
        block.dElevation = b[1] < 0 ? 0 : b[1];
        block.dAzimuth = b[2] < 0 ? 0 : b[2];
        block.dSnr = b[3];
        block.signal = signal != SatelliteViews::kNoSignal ? signal : PrimarySignal(block.id.system);
    }
    return m;
}

// The merged list as "label:snr" texts, with "*" after a used satellite.
std::vector<std::string> Merged(const SatelliteViews& views)
{
    GnssSatelliteList list;
    views.Merge(list);
    std::vector<std::string> out;
    for (const GnssSatellite& s : list)
        out.push_back(Label(s) + ":" + std::to_string(static_cast<int>(s.dSnr)) + (s.bUsed ? "*" : ""));
    return out;
}

using Texts = std::vector<std::string>;

TEST(SatelliteViews, InterleavedSeriesOfTwoTalkersStayApart)
{
    SatelliteViews views;
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 2, 1, {{1, 10, 10, 31}, {2, 10, 10, 32}, {3, 1, 1, 33}, {4, 1, 1, 34}})));
    EXPECT_FALSE(
        views.AddGsv(Gsv(Talker::GL, 2, 1, {{65, 10, 10, 21}, {66, 10, 10, 22}, {67, 1, 1, 23}, {68, 1, 1, 24}})));
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GP, 2, 2, {{5, 10, 10, 35}})));
    EXPECT_EQ(Merged(views), (Texts{"G1:31", "G2:32", "G3:33", "G4:34", "G5:35"})) << "GLONASS not complete yet";
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GL, 2, 2, {{69, 10, 10, 25}})));
    EXPECT_EQ(Merged(views),
              (Texts{"G1:31", "G2:32", "G3:33", "G4:34", "G5:35", "R1:21", "R2:22", "R3:23", "R4:24", "R5:25"}));
}

TEST(SatelliteViews, ACutShortSeriesKeepsTheLastCompleteView)
{
    SatelliteViews views;
    views.AddGsv(Gsv(Talker::GP, 2, 1, {{1, 10, 10, 31}, {2, 10, 10, 32}, {3, 10, 10, 33}, {4, 10, 10, 34}}));
    views.AddGsv(Gsv(Talker::GP, 2, 2, {{5, 10, 10, 35}}));
    const Texts complete = {"G1:31", "G2:32", "G3:33", "G4:34", "G5:35"};
    // Message 1 of the next round lost: message 2 alone changes nothing.
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 2, 2, {{9, 10, 10, 39}})));
    EXPECT_EQ(Merged(views), complete);
    // Message 1 arrives, message 2 is lost, message 1 of the round after follows: no halves mixed.
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 2, 1, {{11, 10, 10, 41}})));
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 3, 2, {{12, 10, 10, 42}}))) << "count changed within the series";
    EXPECT_EQ(Merged(views), complete);
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 2, 1, {{13, 10, 10, 43}})));
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GP, 2, 2, {{14, 10, 10, 44}})));
    EXPECT_EQ(Merged(views), (Texts{"G13:43", "G14:44"})) << "a complete series replaces the view";
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GP, 1, 1, {})));
    EXPECT_EQ(Merged(views), Texts{}) << "nothing in view";
}

TEST(SatelliteViews, SeriesOfMoreThanThreeMessages)
{
    SatelliteViews views;
    int prn = 1;
    for (int n = 1; n <= 4; ++n) {
        std::vector<std::vector<int>> blocks;
        for (int b = 0; b < 4; ++b, ++prn)
            blocks.push_back({prn, 10, 10, 20 + prn});
        EXPECT_EQ(views.AddGsv(Gsv(Talker::GP, 4, n, blocks)), n == 4);
    }
    GnssSatelliteList list;
    views.Merge(list);
    ASSERT_EQ(list.nCount, 16);
    EXPECT_EQ(Label(list.entries[15]), "G16");
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 10, 1, {{1, 1, 1, 1}}))) << "no series of ten";
    EXPECT_FALSE(views.AddGsv(Gsv(Talker::GP, 2, 3, {{1, 1, 1, 1}}))) << "message beyond the count";
}

TEST(SatelliteViews, OneSatelliteOnSeveralSignalsShowsItsStrongest)
{
    SatelliteViews views;
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GA, 1, 1, {{3, 44, 149, 41}, {5, -1, -1, 30}, {8, 8, 190, 0}}, 7)));
    EXPECT_TRUE(views.AddGsv(Gsv(Talker::GA, 1, 1, {{3, 44, 149, 35}, {5, 42, 71, 39}, {9, 6, 34, 20}}, 1)));
    GnssSatelliteList list;
    views.Merge(list);
    EXPECT_EQ(Merged(views), (Texts{"E3:41", "E5:39", "E8:0", "E9:20"}));
    ASSERT_EQ(list.nCount, 4);
    EXPECT_TRUE(list.entries[1].bHasPosition) << "position from the signal that had one";
    EXPECT_EQ(list.entries[1].dElevation, 42.0);
    EXPECT_EQ(list.entries[1].dAzimuth, 71.0);
}

TEST(SatelliteViews, ASystemWhoseSeriesStopsDropsOut)
{
    SatelliteViews views;
    auto epoch = [&](bool withGlonass) {
        views.AddGsv(Gsv(Talker::GP, 1, 1, {{1, 10, 10, 31}}));
        if (withGlonass)
            views.AddGsv(Gsv(Talker::GL, 1, 1, {{65, 10, 10, 21}}));
    };
    epoch(true);
    epoch(true);
    EXPECT_EQ(Merged(views), (Texts{"G1:31", "R1:21"}));
    epoch(false);
    epoch(false);
    EXPECT_EQ(Merged(views), (Texts{"G1:31", "R1:21"})) << "a missed epoch or two is not yet a stop";
    for (int i = 0; i < SatelliteViews::kDropRounds; ++i)
        epoch(false);
    EXPECT_EQ(Merged(views), (Texts{"G1:31"}));
    epoch(true);
    EXPECT_EQ(Merged(views), (Texts{"G1:31", "R1:21"})) << "and comes back with its next series";
}

TEST(SatelliteViews, UsedIsTheUnionOfTheEpochsGsaSentences)
{
    SatelliteViews views;
    views.AddGsv(Gsv(Talker::GP, 1, 1, {{7, 10, 10, 31}, {8, 10, 10, 32}, {46, 10, 10, 33}}));
    views.AddGsv(Gsv(Talker::GL, 1, 1, {{80, 10, 10, 21}, {70, 10, 10, 22}}));
    views.BeginUsedEpoch();
    views.AddUsed(ClassifySatellite(GnssSystem::Unknown, 7));
    views.AddUsed(ClassifySatellite(GnssSystem::Unknown, 80));
    views.AddUsed(ClassifySatellite(GnssSystem::Gps, 0));
    EXPECT_EQ(Merged(views), (Texts{"G7:31*", "G8:32", "R6:22", "R16:21*", "S46:33"}));
    views.BeginUsedEpoch();
    views.AddUsed(ClassifySatellite(GnssSystem::Glonass, 6));
    EXPECT_EQ(Merged(views), (Texts{"G7:31", "G8:32", "R6:22*", "R16:21", "S46:33"}));
    EXPECT_FALSE(views.IsUsed(ClassifySatellite(GnssSystem::Gps, 6))) << "G6 is not R6";
}

TEST(SatelliteViews, RefreshShowsAValueThatChangedOnlyItsSign)
{
    // 0 and -0 compare equal, yet the list shows what the views hold.
    SatelliteViews views;
    GnssSatelliteList list;
    ASSERT_TRUE(views.AddGsv(Gsv(Talker::GP, 1, 1, {{1, 10, 10, 0}, {2, 20, 20, 30}})));
    views.Refresh(list);
    SatelliteViews::GsvMessage negative = Gsv(Talker::GP, 1, 1, {{1, 10, 10, 0}, {2, 20, 20, 30}});
    negative.blocks[0].dSnr = -0.0;
    ASSERT_TRUE(views.AddGsv(negative));
    views.Refresh(list);
    ASSERT_EQ(list.nCount, 2);
    EXPECT_TRUE(std::signbit(list.entries[0].dSnr));
}

TEST(SatelliteViews, RefreshKeepsTheListAsMergeWouldWriteIt)
{
    // Signals that move, satellites on two signals (one of them with a position on one signal
    // only), a series that grows and shrinks, used satellites that change: after every message the
    // refreshed list, signals included, is the merged one.
    SatelliteViews views;
    GnssSatelliteList refreshed;
    std::string trace;
    for (int epoch = 0; epoch < 40; ++epoch) {
        if (epoch % 7 == 0) {
            views.BeginUsedEpoch();
            views.AddUsed({GnssSystem::Gps, 1 + epoch % 5});
        }
        const int snr = 20 + epoch % 9;
        std::vector<std::vector<int>> gps = {{1, 10, 10, snr}, {2, 20, 20, 30}, {3, -1, -1, snr + 1}};
        if (epoch % 11 > 6)
            gps.push_back({4, 40, 40, 25});
        const std::vector<SatelliteViews::GsvMessage> messages = {
            Gsv(Talker::GP, 1, 1, gps, 1),
            Gsv(Talker::GP, 1, 1, {{3, 30 + epoch % 3, 30, 28}, {5, 50, 50, 40 - epoch % 4}}, 8),
            Gsv(Talker::GL, 1, 1, {{65, 5, 5, snr - 5}}),
        };
        for (const SatelliteViews::GsvMessage& m : messages) {
            if (views.AddGsv(m))
                views.Refresh(refreshed);
            GnssSatelliteList merged;
            views.Merge(merged);
            ASSERT_EQ(refreshed.nCount, merged.nCount) << "epoch " << epoch;
            for (int i = 0; i < merged.nCount; ++i) {
                const GnssSatellite& a = refreshed.entries[i];
                const GnssSatellite& b = merged.entries[i];
                EXPECT_TRUE(a == b) << "epoch " << epoch << " entry " << i << " " << Label(a) << " with " << a.nSignals
                                    << " signals, merged " << b.nSignals;
            }
        }
    }
}

} // namespace
