#pragma once

#include <QJsonObject>

#include <string>
#include <vector>

// The report's comparison of the same satellites across receivers: a table of each receiver's
// mean C/N0 per satellite and band with how far it stays behind the strongest, and a plot of the
// same. Empty with fewer than two receivers that list their satellites.
std::string SatelliteSection(const std::vector<QJsonObject>& receivers, const std::vector<std::string>& titles);
