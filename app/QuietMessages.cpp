/*
 * Installs a process-wide Qt message handler that filters by severity and writes the rest to
 * standard error.
 */
#include "app/QuietMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

void WriteWarningsAndErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    // Qt aborts after a fatal message's handler returns, so the line goes out first.
    std::fflush(stderr);
}

} // namespace

void InstallQuietMessageHandler()
{
    qInstallMessageHandler(WriteWarningsAndErrors);
}
