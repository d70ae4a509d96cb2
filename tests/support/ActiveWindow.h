#pragma once

// Window tests that type into a window need it to be the active one. The tests share one X
// display and run side by side, so another test's window may take the focus meanwhile, and a
// loaded machine may be slow to answer: asks again a few times before giving up.

#include <QTest>
#include <QWidget>

namespace qmtest {

inline bool makeActive(QWidget* window)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        window->raise();
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 3000))
            return true;
    }
    return false;
}

} // namespace qmtest
