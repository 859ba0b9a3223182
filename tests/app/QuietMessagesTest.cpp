#include "app/QuietMessages.h"

#include <QTemporaryFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// What the program writes to standard error while the action runs.
QByteArray StandardErrorOf(const std::function<void()>& action)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

struct MessageCase {
    const char* kind;
    std::function<void(const char*)> send;
    bool shown;
};

TEST(QuietMessages, DropDebugAndInfoAndKeepWarningsAndErrorsOnStandardError)
{
    const MessageCase cases[] = {
        {"debug", [](const char* text) { qDebug("%s", text); }, false},
        {"info", [](const char* text) { qInfo("%s", text); }, false},
        {"warning", [](const char* text) { qWarning("%s", text); }, true},
        {"critical", [](const char* text) { qCritical("%s", text); }, true},
    };
    InstallQuietMessageHandler();
    for (const MessageCase& c : cases) {
        const QByteArray text = QByteArray("a ") + c.kind + " message";
        const QByteArray written = StandardErrorOf([&] { c.send(text.constData()); });
        EXPECT_EQ(written.contains(text), c.shown) << c.kind << ": " << written.constData();
    }
    qInstallMessageHandler(nullptr);
}

} // namespace
