#pragma once

#include "platform/ui/PropertyPage.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ResourceModule.h"

#include <QString>

#include <string>
#include <tuple>
#include <vector>

// A page that records the framework's calls: its steps, timers, commands and posted messages.
// Its exchange binds list 10 to comboText and static 11 to labelText.
class RecordingPage : public platform::ui::CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;

    QString comboText;
    QString labelText;
    std::vector<std::string> steps;
    std::vector<int> timers;
    std::vector<int> commands;
    std::vector<std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>> messages;
    int relayoutTemplate = 0; // when set, every size message relayouts to this template
    bool lastRelayout = false;
    static inline int deliveredToAnyPage = 0;

protected:
    bool OnInitDialog() override
    {
        const bool result = CPropertyPage::OnInitDialog();
        steps.push_back("init");
        return result;
    }
    void DoDataExchange(platform::ui::DataExchange& dx) override
    {
        dx.ListText(10, comboText);
        dx.Text(11, labelText);
        steps.push_back(dx.ToMembers() ? "to members" : "to controls");
    }
    void OnSize() override
    {
        steps.push_back("size");
        if (relayoutTemplate)
            lastRelayout = platform::ui::RelayoutFromTemplate(Module(), this, relayoutTemplate);
    }
    void OnDestroy() override { steps.push_back(GetDlgItem(10) ? "destroy with controls" : "destroy"); }
    void OnOK() override { steps.push_back("ok"); }
    void OnTimer(int id) override { timers.push_back(id); }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        messages.emplace_back(message, wParam, lParam);
        ++deliveredToAnyPage;
    }
};
