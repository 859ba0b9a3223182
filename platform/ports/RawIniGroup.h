#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The keys and values of one group of an INI file exactly as written: the text after the first
// '=' of each line, trimmed, with commas, semicolons and quotes kept. The settings library reads
// "a,b" as a list and cuts a value at ';', which would change a device path or an address.
// Empty when the file cannot be read.
QHash<QString, QString> ReadRawIniGroup(const QString& fileName, const QString& group);

} // namespace platform
