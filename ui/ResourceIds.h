#pragma once

#include "platform/ui/TemplateChoice.h"

// The ids of the program's resources: page templates and their controls, the string table and
// the pictures. The resources in app/ are built with them and the pages ask for them by them.
namespace resource_ids {

// Each page's templates, by screen shape.
inline constexpr platform::ui::TemplateSet kSetupTemplates{102, 103, 104};
inline constexpr platform::ui::TemplateSet kGpsInfoTemplates{113, 111, 112};
inline constexpr platform::ui::TemplateSet kAboutTemplates{107, 105, 106};
// The Field page, shown when the user turns it on.
inline constexpr platform::ui::TemplateSet kFieldTemplates{121, 122, 123};

// Controls of the Setup templates.
namespace setup {
inline constexpr int kPortLabel = 200;
inline constexpr int kLog = 1000;
inline constexpr int kBaudLabel = 1002;
inline constexpr int kBaudList = 1009;
inline constexpr int kStartStop = 1011;
inline constexpr int kColdStart = 1012;
inline constexpr int kPortList = 1013;
inline constexpr int kScan = 1014;
} // namespace setup

// Controls of the GPS Info templates: each value and its label.
namespace info {
inline constexpr int kDateLabel = 200;
inline constexpr int kDate = 201;
inline constexpr int kTimeLabel = 1002;
inline constexpr int kSpeedLabel = 1003;
inline constexpr int kCourseLabel = 1004;
inline constexpr int kFixLabel = 1005;
inline constexpr int kAltitudeLabel = 1006;
inline constexpr int kPdopLabel = 1007;
inline constexpr int kLatitudeLabel = 1008;
inline constexpr int kLongitudeLabel = 1009;
inline constexpr int kTime = 1010;
inline constexpr int kSpeed = 1011;
inline constexpr int kCourse = 1012;
inline constexpr int kFix = 1013;
inline constexpr int kPdop = 1015;
inline constexpr int kLatitude = 1016;
inline constexpr int kLongitude = 1017;
inline constexpr int kAltitude = 1018;
} // namespace info

// Controls of the About templates.
namespace about {
inline constexpr int kVersion = 1002;
inline constexpr int kNoticeLabel = 1003;
inline constexpr int kHolder = 1004;
inline constexpr int kNoticeEnd = 1005;
inline constexpr int kWeb = 1006;
} // namespace about

// Controls of the Field templates: each figure and its label, the reference and the buttons.
namespace field {
inline constexpr int kTtffLabel = 1001;
inline constexpr int kTtff = 1002;
inline constexpr int kCep50Label = 1003;
inline constexpr int kCep50 = 1004;
inline constexpr int kCep95Label = 1005;
inline constexpr int kCep95 = 1006;
inline constexpr int kDrmsLabel = 1007;
inline constexpr int kDrms = 1008;
inline constexpr int kVerticalLabel = 1009;
inline constexpr int kVertical = 1010;
inline constexpr int kSamplesLabel = 1011;
inline constexpr int kSamples = 1012;
inline constexpr int kFixShareLabel = 1013;
inline constexpr int kFixShare = 1014;
inline constexpr int kReference = 1015;
inline constexpr int kApplyReference = 1016;
inline constexpr int kReset = 1017;
inline constexpr int kUseMean = 1018;
} // namespace field

// The string table.
namespace strings {
inline constexpr int kTitle = 128;
inline constexpr int kStartGps = 129;
inline constexpr int kStopGps = 130;
inline constexpr int kCompassLetters = 131; // "NWSE"
inline constexpr int kDegreesMinutesSeconds = 132;
inline constexpr int kKilometresPerHour = 133;
inline constexpr int kDegrees = 134;
inline constexpr int kCompassPoints = 135;
inline constexpr int kDemoGga = 151;
inline constexpr int kDemoGsa = 152;
inline constexpr int kDemoGsv1 = 153;
inline constexpr int kDemoGsv2 = 154;
inline constexpr int kDemoGsv3 = 155;
inline constexpr int kDemoRmc = 156;
inline constexpr int kCannotOpenPort = 5010;
inline constexpr int kGpsNotFound = 5011;
inline constexpr int kTryAgain = 5012;
} // namespace strings

// Pictures and the icon; the three sky pictures have consecutive ids.
namespace pictures {
inline constexpr int kLogo = 128; // maker's logo, 111 x 37
inline constexpr int kApplicationIcon = 128;
inline constexpr int kSkyPortrait = 141; // sky plot backgrounds, 121, 105 and 79 pixels square
inline constexpr int kSkyLandscape = 142;
inline constexpr int kSkySquare = 143;
} // namespace pictures

} // namespace resource_ids
