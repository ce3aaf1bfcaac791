#pragma once
// A test that needs a screen of a given size and text scale runs again in a
// child process whose offscreen platform shows that screen, with the small
// window frames that platform draws (or none, as under a window manager
// that draws none); the parent reports how the child went.

#include <initializer_list>

namespace qs::test {

struct VirtualScreen {
    int width;
    int height;
    int dpi; // 96 is 100 % text, 144 is 150 %
};

// True in the child process.
bool onVirtualScreen();

// Runs the current test in a child process on AScreen and expects it to pass.
void runOnVirtualScreen(const VirtualScreen& AScreen);
// The same on several screens side by side, left to right from the first;
// AFrames false: windows get no frame.
void runOnVirtualScreens(std::initializer_list<VirtualScreen> AScreens, bool AFrames = true);

} // namespace qs::test
