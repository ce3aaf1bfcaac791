/*
 * Holds the process's message service and modal runner as raw pointers it never deletes, falling
 * back to static headless versions when none is set. The headless service logs the box to
 * lcPlatform and answers without asking: OK for OK, No for YesNo, Cancel otherwise; the headless
 * runner logs and returns 0. showMessage packs its arguments into a MessageRequest, leaving
 * defaultButton 0 and showAgain null, and sends it to the current service.
 */
#include "platform/MessageService.h"

#include "platform/PlatformLog.h"

#include <QDebug>

namespace qs {

namespace {

// Used before the program installed its real services (or in tools without a
// GUI): the text goes to the error stream and the most careful answer comes back.
class HeadlessMessageService : public MessageService {
public:
    int show(const MessageRequest& r) override
    {
        qCWarning(lcPlatform).noquote()
            << "message box without a GUI:" << r.caption << "-" << r.text;
        switch (r.buttons) {
        case MessageButtons::OK:
            return IDOK;
        case MessageButtons::YesNo:
            return IDNO;
        case MessageButtons::OKCancel:
        case MessageButtons::YesNoCancel:
            return IDCANCEL;
        }
        // Reached only for a buttons value outside the enum's four, such as a cast integer.
        return IDCANCEL;
    }
};

class HeadlessModalRunner : public ModalRunner {
public:
    int run(QDialog&) override
    {
        qCWarning(lcPlatform, "modal dialog without a GUI: cancelled");
        return 0;
    }
};

MessageService* g_messages = nullptr;
ModalRunner* g_runner = nullptr;

} // namespace

MessageService& messageService()
{
    static HeadlessMessageService fallback;
    return g_messages ? *g_messages : fallback;
}

void setMessageService(MessageService* service)
{
    g_messages = service;
}

ModalRunner& modalRunner()
{
    static HeadlessModalRunner fallback;
    return g_runner ? *g_runner : fallback;
}

void setModalRunner(ModalRunner* runner)
{
    g_runner = runner;
}

int showMessage(const QString& text, const QString& caption, MessageButtons buttons,
                MessageIcon icon, QObject* owner)
{
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons;
    r.icon = icon;
    r.owner = owner;
    return messageService().show(r);
}

} // namespace qs
