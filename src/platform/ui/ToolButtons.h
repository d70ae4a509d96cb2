#pragma once

#include <QString>

class QToolBar;
class QToolButton;

namespace platform::ui {

// A text button with its object name and hint, added at the end of a tool bar.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text,
                        const QString& hint = QString());

} // namespace platform::ui
