#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace qs {

// Makes the program's main window (registered in the window directory by
// itself); without one a bare window stands in.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// The program block: hands over to a running first copy, or creates the main
// window and runs the event loop. Returns the process exit code.
int ProgramEntry(int argc, char** argv, const MainWindowFactory& makeMainWindow = {});

} // namespace qs
