#pragma once

#include <QLineEdit>

namespace platform::ui {

// A line edit that reports double clicks (a folder or file to choose).
class DblClickLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

} // namespace platform::ui
