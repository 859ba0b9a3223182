// The watch's thresholds set by name, as the window's settings and the tools' options give them.

#include <gtest/gtest.h>

#include <string>

#include "gps/stats/InterferenceSettings.h"

TEST(InterferenceSettings, EveryNameReadsBackWhatItWasSetTo)
{
    // Each name set to a value of its own must read back so, and change only its own member.
    InterferenceThresholds thresholds;
    int value = 100;
    for (std::string_view name : InterferenceSettingNames()) {
        const std::string text = std::to_string(++value);
        ASSERT_EQ(SetInterferenceSetting(thresholds, name, text), "") << name;
    }
    value = 100;
    for (std::string_view name : InterferenceSettingNames())
        EXPECT_EQ(InterferenceSettingText(thresholds, name), std::to_string(++value)) << name;
    EXPECT_EQ(thresholds.baselineSamples, 101);
    EXPECT_EQ(thresholds.fixContext, 100.0 + InterferenceSettingNames().size());
}

TEST(InterferenceSettings, AssignmentsAreCheckedBeforeTheyChangeAnything)
{
    struct Case {
        const char* assignment;
        bool accepted;
    };
    const Case cases[] = {
        {"drop_warning=8", true},   {"drop_warning=7.5", true},  {"open_epochs=4", true},
        {"affected_share=0", true}, {"open_epochs=4.5", false}, // a count is whole
        {"drop_warning=-1", false}, {"drop_warning=inf", false}, {"drop_warning=nan", false},
        {"drop_warning=", false},   {"drop_warning=8dB", false}, {"drop_warning 8", false},
        {"dropWarning=8", false},   {"unknown=1", false},        {"=1", false},
    };
    for (const Case& c : cases) {
        InterferenceThresholds thresholds;
        const std::string error = SetInterferenceSetting(thresholds, c.assignment);
        EXPECT_EQ(error.empty(), c.accepted) << c.assignment << ": " << error;
        if (!c.accepted) {
            EXPECT_EQ(thresholds.dropWarning, InterferenceThresholds{}.dropWarning) << c.assignment;
            EXPECT_EQ(thresholds.openEpochs, InterferenceThresholds{}.openEpochs) << c.assignment;
        }
    }
    InterferenceThresholds thresholds;
    SetInterferenceSetting(thresholds, "drop_warning=7.5");
    EXPECT_EQ(thresholds.dropWarning, 7.5);
    EXPECT_EQ(InterferenceSettingText(thresholds, "drop_warning"), "7.5");
    EXPECT_EQ(InterferenceSettingText(thresholds, "nothing"), "");
}
