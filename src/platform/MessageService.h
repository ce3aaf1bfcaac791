#pragma once

#include <QString>

class QObject;
class QDialog;

namespace qs {

// Windows button results, kept because callers and stored choices use them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class MessageButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageRequest {
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::OK;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0;    // one of the ID... values; 0 lets the box choose
    QObject* owner = nullptr; // a widget, or nullptr for the active window
    // When set and true, the box offers "Do not show this message again";
    // afterwards it is false when that was ticked.
    bool* showAgain = nullptr;
};

// Every plain message box of the program goes through here. Production shows
// a Qt message box with plain text; tests install a scripted service that
// answers and fails on a box nobody expected.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int show(const MessageRequest& request) = 0;
};

// Every modal dialog runs through here, so tests can drive it offscreen.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Runs the dialog modally and returns its result code.
    virtual int run(QDialog& dialog) = 0;
};

MessageService& messageService();
void setMessageService(MessageService* service); // not owned; nullptr restores the default

ModalRunner& modalRunner();
void setModalRunner(ModalRunner* runner); // not owned; nullptr restores the default

// Convenience for the common case.
int showMessage(const QString& text, const QString& caption,
                MessageButtons buttons = MessageButtons::OK, MessageIcon icon = MessageIcon::None,
                QObject* owner = nullptr);

} // namespace qs
