#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ResourceModule.h"

#include <map>

// A resource module the tests fill with their own templates, strings and pictures.
class TestModule : public platform::ui::ResourceModule {
public:
    std::map<int, platform::ui::DialogTemplate> templates;
    std::map<int, QString> strings;
    std::map<int, QImage> pictures;

    QString String(int id) const override
    {
        const auto found = strings.find(id);
        return found == strings.end() ? QString() : found->second;
    }
    QImage Picture(int id) const override
    {
        const auto found = pictures.find(id);
        return found == pictures.end() ? QImage() : found->second;
    }
    QIcon Icon(int) const override { return {}; }
    const platform::ui::DialogTemplate* Template(int id) const override
    {
        const auto found = templates.find(id);
        return found == templates.end() ? nullptr : &found->second;
    }
};

// One control of a test template.
inline platform::ui::DialogItem TestItem(std::uint16_t id, std::uint16_t atom, std::uint32_t style,
                                         platform::ui::DialogRect rect, const QString& text = {})
{
    platform::ui::DialogItem item;
    item.style = style;
    item.rect = rect;
    item.id = id;
    item.cls = platform::ui::TemplateField::Ordinal(atom);
    item.title = platform::ui::TemplateField::Text(text);
    return item;
}

inline platform::ui::DialogTemplate TestTemplate(const QString& title, std::vector<platform::ui::DialogItem> items)
{
    platform::ui::DialogTemplate dialog;
    dialog.style = 0x90C00040;
    dialog.frame = {0, 0, 137, 100};
    dialog.title = title;
    dialog.items = std::move(items);
    return dialog;
}
