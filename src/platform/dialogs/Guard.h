#pragma once

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Log.h"

#include <exception>
#include <utility>

namespace platform::ui {

// Shows a handler's failure in a notice; when even that fails, writes it to the log.
void showFailure(QWidget* parent, const QString& message) noexcept;

// Runs a handler body so that no exception reaches Qt's event loop: the error is shown in a
// notice instead. Returns false when the body failed.
template <class F> bool guarded(QWidget* parent, F&& body) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        showFailure(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        showFailure(parent, QStringLiteral("Unexpected error."));
    }
    return false;
}

} // namespace platform::ui
