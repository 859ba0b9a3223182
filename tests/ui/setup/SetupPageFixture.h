#pragma once

// The Setup page and the GPS Info page over the program's resources, with port names pinned to
// chosen paths on an empty device directory, message boxes answered by the test, and receivers
// played by the simulator or by the test at a pseudo-terminal's master end.
#include "app/resources/SatlookResources.h"
#include "platform/core/PortResolver.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include "ExclusiveMode.h"
#include "NmeaLines.h"
#include "PtyPair.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The Setup page's controls.
using namespace resource_ids::setup;

// The GPS Info page's value fields.
using resource_ids::info::kAltitude;
using resource_ids::info::kCourse;
using resource_ids::info::kDate;
using resource_ids::info::kFix;
using resource_ids::info::kLatitude;
using resource_ids::info::kLongitude;
using resource_ids::info::kPdop;
using resource_ids::info::kSpeed;
using resource_ids::info::kTime;
inline constexpr int kInfoFields[] = {kDate, kTime, kSpeed, kCourse, kFix, kPdop, kLatitude, kLongitude, kAltitude};

// The simulated receiver as a child process.
class SimReceiver {
public:
    explicit SimReceiver(const QStringList& args)
    {
        m_process.start(QStringLiteral(SATLOOK_SIM_PATH), args);
        EXPECT_TRUE(m_process.waitForStarted(5000));
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {}
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        EXPECT_FALSE(m_path.isEmpty()) << "the simulator announced no device";
    }
    ~SimReceiver()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString Path() const { return m_path; }
    // Standard error so far: one "received: <line>" per line written to the device.
    QString Received()
    {
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err;
    }

private:
    QProcess m_process;
    QString m_path;
    QString m_err;
};

// Whether a port is free for any user: not left in exclusive mode, and a fresh port object can
// open it (the page holds its ports exclusively).
inline bool PortIsFree(const QString& path)
{
    CSerialCom com;
    return !IsLeftExclusive(path.toStdString()) && com.Open(path.toStdU16String(), 4800, kFraming8N1);
}

class SetupPageTest : public ::testing::Test {
protected:
    SetupPageTest()
    {
        platform::ui::SetScreenSizeOverride(QSize(240, 320));
        QSettings settings = platform::UserSettings();
        settings.clear();
        settings.sync();
        // No port name stands for a real device of this machine unless a test pins it.
        portMap = std::make_shared<platform::PortMap>(emptySysfs.path());
        platform::InstallPortMapResolver(portMap);
        platform::ui::SetMessageBoxHook([this](const platform::ui::MessageRequest& request) {
            boxes.push_back(request);
            if (answers.empty())
                return request.buttons == platform::ui::MessageButtons::YesNo ? platform::ui::MessageAnswer::No
                                                                              : platform::ui::MessageAnswer::Ok;
            const platform::ui::MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~SetupPageTest() override
    {
        CloseSheet();
        platform::ui::SetMessageBoxHook({});
        platform::InstallPortResolver({});
        platform::ui::SetScreenSizeOverride(std::nullopt);
    }

    static void SaveSettings(const QString& portName, int baudRate, int demoMode = 0)
    {
        QSettings settings = platform::UserSettings();
        settings.setValue(QStringLiteral("PortName"), portName);
        settings.setValue(QStringLiteral("BaudRate"), baudRate);
        settings.setValue(QStringLiteral("DemoMode"), demoMode);
        settings.sync();
    }

    // Both pages constructed as start-up does, with their windows created as the sheet shows them.
    CGeneralPpg& OpenPages()
    {
        info = std::make_unique<CStatusPpg>(resources);
        page = std::make_unique<CGeneralPpg>(resources, portMap);
        page->m_pStatusPage = info.get();
        page->CreatePageWindow();
        info->CreatePageWindow();
        page->show();
        return *page;
    }
    void CloseSheet()
    {
        if (page)
            page->DestroyPageWindow();
        if (info)
            info->DestroyPageWindow();
        page.reset();
        info.reset();
    }

    void Click(int id) { page->Button(id)->click(); }
    QString Caption() const { return page->GetDlgItemText(kStartStop); }
    bool Enabled(int id) const { return page->GetDlgItem(id)->isEnabled(); }
    bool Running() const { return Enabled(kColdStart); }
    QString Log() const { return page->Edit(kLog)->toPlainText(); }

    // The stopped look: lists and Scan enabled, "Start GPS", Cold Start disabled.
    void ExpectStoppedLook() const
    {
        EXPECT_EQ(Caption(), "Start GPS");
        EXPECT_FALSE(Enabled(kColdStart));
        for (int id : {kPortList, kBaudList, kScan, kStartStop})
            EXPECT_TRUE(Enabled(id)) << id;
    }
    // The running look: lists and Scan disabled, "Stop GPS", Cold Start enabled.
    void ExpectRunningLook() const
    {
        EXPECT_EQ(Caption(), "Stop GPS");
        EXPECT_TRUE(Enabled(kColdStart));
        EXPECT_TRUE(Enabled(kStartStop));
        for (int id : {kPortList, kBaudList, kScan})
            EXPECT_FALSE(Enabled(id)) << id;
    }
    void ExpectInfoCleared() const
    {
        for (int id : kInfoFields)
            EXPECT_EQ(info->GetDlgItemText(id), "") << id;
    }
    void FillInfoFields() const
    {
        info->SetDateTime("2007/03/09", "09:33:48");
        info->SetSpeed("11.3 km/h");
        info->SetCourse("E 101°");
        info->SetFix("3D");
        info->SetLatitude("N 24°11'9\"");
        info->SetLongitude("E 120°36'36\"");
        info->SetAltitude("12.0");
        info->SetPdop("7.5");
    }

    QTemporaryDir emptySysfs;
    std::shared_ptr<platform::PortMap> portMap;
    app::CSatlookResources resources;
    std::unique_ptr<CStatusPpg> info;
    std::unique_ptr<CGeneralPpg> page;
    std::vector<platform::ui::MessageRequest> boxes;
    std::deque<platform::ui::MessageAnswer> answers;
};
