#pragma once

#include "platform/Shell.h"

namespace qs {

// The desktop shell with the real folder picker, run through the modal runner.
class QtShell : public LinuxShell {
public:
    QString browseForFolder(QObject* owner, const QString& title,
                            const QString& startFolder = {}) override;
};

// Installs a QtShell for the life of the process (called once by ProgramEntry).
void installQtShell();

} // namespace qs
