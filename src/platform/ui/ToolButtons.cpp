#include "platform/ui/ToolButtons.h"

#include <QToolBar>
#include <QToolButton>

namespace platform::ui {

QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text,
                        const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

} // namespace platform::ui
