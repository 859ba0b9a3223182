#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform::ui {

enum class MessageIcon { None, Information, Exclamation, Question, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// What a message box asks. The caption is the application name.
struct MessageRequest {
    QString caption;
    QString text;
    QString detail; // shown apart from the main text; empty for none
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a modal message box captioned with the application name and returns the answer.
// Closing the box without a button answers Cancel for OK/Cancel, No for Yes/No, else OK.
MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons,
                             const QString& detail = {});

// Tests answer message boxes with a hook that sees each request; an empty hook shows real boxes.
using MessageBoxHook = std::function<MessageAnswer(const MessageRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform::ui
