#pragma once

#include <functional>

class QWidget;

namespace korvane {

// Runs `work` once, on the window's thread, right after `window` has been
// drawn for the first time and the drawing handed to the screen: for what
// the first frame does not show. Nothing runs if the window goes first.
void AfterFirstFrame(QWidget* window, std::function<void()> work);

}  // namespace korvane
