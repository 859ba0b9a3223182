#pragma once

#include <cstdint>
#include <string>

#include "gps/stats/FieldStatistics.h"

// The field statistics as the summary lines of satlook-monitor (and the results of the test bench)
// write them: metres to the millimetre, degrees to 1e-9, dB-Hz and dilutions to the hundredth; a
// figure the run cannot give is null.

// "accuracy":{"reference":"given"|"mean","samples":N,"cep50_m":..,"cep95_m":..,"drms2_m":..,
// "sigma_e_m":..,"sigma_n_m":..,"sigma_u_m":..,"mean_lat":..,"mean_lon":..,"vertical_mean_m":..,
// "vertical_95_m":..}, then "values_out_of_range":N when the receiver sent positions or altitudes
// no place can have (they are left out of the figures)
void AppendAccuracyJson(std::string& out, const FieldStatistics& statistics);

// "fix":{"epochs":N,"fix_epochs":N,"epoch_fix_share":..,"seconds_none":..,"seconds_2d":..,"seconds_3d":..}
void AppendFixJson(std::string& out, const FieldStatistics& statistics, std::uint32_t nowMs);

// "signals":{"top4_cn0":..,"top4_cn0_by_system":{"G":..,...},"median_used":..,"median_in_view":..,
// "median_hdop":..,"median_pdop":..}; the systems listed are those with a figure.
void AppendSignalsJson(std::string& out, const FieldStatistics& statistics);
