/*
 * Builds small Qt controls and a layout with their settings in one call, and leaves ownership to
 * the Qt parent passed in, so callers need not delete the pointers they get back.
 */
#include "platform/ui/ToolButtons.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

QComboBox* toolCombo(QToolBar* bar, const QString& name, const QString& hint, int width)
{
    auto* c = new QComboBox(bar);
    c->setObjectName(name);
    c->setToolTip(hint);
    c->setMinimumWidth(width);
    bar->addWidget(c);
    return c;
}

QVBoxLayout* columnLayout(QWidget* w)
{
    // Constructing the layout on the widget installs it there, so the widget must not have a
    // layout yet.
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

} // namespace platform::ui
