#pragma once

#include <QString>

class QComboBox;
class QPushButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {

// A text button with its object name and hint, added at the end of a tool bar.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text,
                        const QString& hint = QString());
// A combo box with its object name and hint, added at the end of a tool bar.
QComboBox* toolCombo(QToolBar* bar, const QString& name, const QString& hint, int width);
// A push button with its object name and hint, for a window to place.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint = {});
// A vertical layout without margins, for a tab's tool bar above its body.
QVBoxLayout* columnLayout(QWidget* w);

} // namespace platform::ui
