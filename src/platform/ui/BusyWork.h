#pragma once

// Long work (encoding a large picture) off the UI thread while one window shows that it is
// busy and takes no input; the other windows stay usable and everything keeps painting.

#include <QString>

#include <functional>

class QWidget;

namespace platform::ui {

// Runs work on a thread of its own and returns when it is done, rethrowing what it threw.
// Meanwhile a progress dialog modal to window alone says text, and events are served.
void runWhileBusy(QWidget* window, const QString& text, const std::function<void()>& work);

} // namespace platform::ui
