/*
 * Lets QLineEdit handle the double click first, then emits doubleClicked.
 */
#include "platform/ui/DblClickLineEdit.h"

namespace platform::ui {

void DblClickLineEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

} // namespace platform::ui
