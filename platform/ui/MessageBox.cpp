/*
 * Builds a request from the caller's text, icon and buttons, then either hands it to the installed
 * hook or shows a modal QMessageBox and translates the clicked button back. The hook is one static
 * object shared by the setter and the show call, so it stays in force until replaced.
 */
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace platform::ui {

namespace {

MessageBoxHook& Hook()
{
    // As a local static the hook is constructed on first use, so it can be set even while other
    // statics are still initialising.
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::Icon ToQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons,
                             const QString& detail)
{
    const MessageRequest request{QCoreApplication::applicationName(), text, detail, icon, buttons};
    if (Hook())
        return Hook()(request);

    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(ToQt(icon));
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    // Each set names its escape button, so pressing Escape or closing the window counts as that
    // button.
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    box.exec();
    // With no clicked button Qt yields NoButton, and the fallback below gives the same answers as
    // the escape buttons.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: break;
    }
    return buttons == MessageButtons::YesNo      ? MessageAnswer::No
           : buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                 : MessageAnswer::Ok;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

} // namespace platform::ui
