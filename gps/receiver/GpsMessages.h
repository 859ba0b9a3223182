#pragma once

#include <cstdint>

// Messages the reader thread posts to its owner (lParam is always 0).
// WM_GPS_NOTIFY carries the event code in wParam: 0 a line was added to the log, 1 GGA, 2 GSA,
// 3 GSV and 4 RMC values were stored since the last batch.
inline constexpr std::uint32_t WM_GPS_NOTIFY = 0x07FD;
// More than 25 polls in a row brought no bytes; posted at once after a connection closed or a read failed.
inline constexpr std::uint32_t WM_GPS_SILENT = 0x07FE;
// A read failed (a receiver pulled out, a connection reset); CGPSReadThread::ReadFailure says why.
// Posted once a run, just before its WM_GPS_SILENT.
inline constexpr std::uint32_t WM_GPS_READ_FAILED = 0x07FC;
