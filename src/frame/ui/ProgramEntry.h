#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace qs {

// Makes the program's main window (registered in the window directory by
// itself); without one a bare window stands in.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// What the layers above the frame add to the program block.
struct ProgramHooks {
    // Runs once after the main window has first painted, from the event
    // loop, so it never delays the first paint.
    std::function<void()> afterMainWindowShown;
    // The data model's clean-up, run in the data-model modules' place among
    // the modules' clean-ups.
    std::function<void()> dataModelCleanUp;
};

// The program block: hands over to a running first copy, or creates the main
// window and runs the event loop. Returns the process exit code.
int ProgramEntry(int argc, char** argv, const MainWindowFactory& makeMainWindow = {},
                 const ProgramHooks& hooks = {});

} // namespace qs
