#pragma once

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Log.h"

#include <exception>
#include <utility>

namespace platform::ui {

// Runs a handler body so that no exception reaches Qt's event loop: the error is shown in a
// notice instead. Returns false when the body failed.
template <class F> bool guarded(QWidget* parent, F&& body) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        try {
            dialogs().notice(parent, QString::fromUtf8(e.what()));
        } catch (...) {
            qCCritical(lcDialogs) << "cannot show the error:" << e.what();
        }
    } catch (...) {
        try {
            dialogs().notice(parent, QStringLiteral("Unexpected error."));
        } catch (...) {
            qCCritical(lcDialogs) << "cannot show an unexpected error";
        }
    }
    return false;
}

} // namespace platform::ui
