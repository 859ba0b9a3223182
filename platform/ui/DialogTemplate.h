#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::ui {

// A field of a dialog template that holds either an ordinal (a number, e.g. a class atom or a
// picture id) or a string (a class name or a caption).
struct TemplateField {
    std::optional<std::uint16_t> ordinal;
    QString text;

    static TemplateField Ordinal(std::uint16_t value) { return {value, {}}; }
    static TemplateField Text(QString value) { return {std::nullopt, std::move(value)}; }
    bool IsOrdinal() const { return ordinal.has_value(); }
};

// Class atoms of the standard control classes.
inline constexpr std::uint16_t kClassButton = 0x0080;
inline constexpr std::uint16_t kClassEdit = 0x0081;
inline constexpr std::uint16_t kClassStatic = 0x0082;
inline constexpr std::uint16_t kClassListBox = 0x0083;
inline constexpr std::uint16_t kClassComboBox = 0x0085;

// Window style bits the framework acts upon.
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000;
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;
inline constexpr std::uint32_t kStyleHScroll = 0x00100000;
inline constexpr std::uint32_t kStyleTabStop = 0x00010000;

// The id that several labels of one template may share; more than one per template is a fault.
inline constexpr std::uint16_t kIdStatic = 0xFFFF;

// A rectangle in dialog units: left, top, width, height.
struct DialogRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// One control of a template.
struct DialogItem {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    DialogRect rect;
    std::uint16_t id = 0;
    TemplateField cls;       // class atom (kClassButton ...) or class name
    TemplateField title;     // caption text, or the id of a picture/icon
    QStringList initialData; // entries a list or combo box receives when the page is created
};

// A dialog template: the frame, header fields and the controls in template (and tab) order.
struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    DialogRect frame;
    QString title;
    std::vector<DialogItem> items;
};

} // namespace platform::ui
