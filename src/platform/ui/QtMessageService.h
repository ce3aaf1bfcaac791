#pragma once

#include "platform/MessageService.h"

namespace qs {

// The production message boxes: QMessageBox, always plain text, so text that
// came from outside can never be read as markup.
class QtMessageService : public MessageService {
public:
    int show(const MessageRequest& request) override;
};

// The production modal runner: QDialog::exec().
class QtModalRunner : public ModalRunner {
public:
    int run(QDialog& dialog) override;
};

// Installs both for the life of the process (called once by ProgramEntry).
void installQtMessageServices();

} // namespace qs
