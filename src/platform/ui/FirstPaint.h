#pragma once

// Work that can wait until a window is on the screen: a window shown at start (the getting-started
// window over the main one) is made and shown once the first window has painted, so the user sees
// that window as soon as it is ready.

#include <QWidget>

#include <functional>

namespace platform::ui {

// Runs fn once, after window's first paint has been flushed to the screen (queued behind that
// paint), or after fallbackMs if the window has not painted by then (it may be minimized or
// covered). Nothing runs if window goes first.
void afterFirstPaint(QWidget* window, std::function<void()> fn, int fallbackMs = 1000);

} // namespace platform::ui
