#pragma once

#include <QString>
#include <QStringView>

namespace platform {
class PortMap;
}

// The drivers serving the port names "COM1:" to "COM9:", looked up in the port map's device
// directory as it was at its last Refresh. Each mapped name carries three values:
//   "Name"   the port name itself;
//   "Key"    the driver in registry form, "Drivers\Serial\<kernel driver>" (cp210x, ftdi_sio,
//            cdc_acm, serial8250, rfcomm), empty for a pinned path with no detected device;
//   "PnpId"  the device identifier: USB product string, else "vvvv:pppp", else empty.
// A name pinned to a network source has "Key" "Drivers\GPS\gpsd" or "Drivers\GPS\tcp" and
// "PnpId" naming the source, "gpsd localhost:2947" or "tcp 192.168.1.20:10110".
// A name with nothing behind it has no values.

// The value of the driver whose "Name" equals portName exactly (case-sensitive); empty when no
// driver serves the name, the value is unknown or it is longer than 129 characters.
QString GetActiveDriverValue(const platform::PortMap& map, QStringView portName, QStringView valueName);

// "COMn: description": the description is the identifier, else the driver (the "Key" leaf),
// followed by the device node in parentheses, "COM3: CP2102 USB to UART (ttyUSB0)"; a network
// source by its description and the daemon's device if the pin names one, "COM5: gpsd
// localhost:2947", "COM6: gpsd localhost:2947 (ttyACM0)"; the bare port name when nothing stands
// behind it.
QString MakePortEntry(const platform::PortMap& map, int n);

// Whether the automatic search may open the port: its "Key" names a serial, PCMCIA or GPS driver
// (case-sensitive), or the port has no "Key" at all. Every serial driver passes, since its key
// lies under Drivers\Serial.
bool IsCandidatePort(const platform::PortMap& map, QStringView portName);
bool IsCandidateDriverKey(QStringView key);
