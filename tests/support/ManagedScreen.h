#pragma once
// A test that needs a real window manager (maximising, restoring, the frame
// it draws) runs again in a child process on the X platform: on a virtual X
// server of its own, with openbox managing its windows. The parent starts
// both, reports how the child went and stops them.

namespace qs::test {

struct ManagedScreen {
    int width;
    int height;
    int dpi; // 96 is 100 % text, 144 is 150 %
};

// True in the child process.
bool onManagedScreen();

// Runs the current test in a child process on AScreen and expects it to pass.
void runOnManagedScreen(const ManagedScreen& AScreen);

} // namespace qs::test
