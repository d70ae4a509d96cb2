/*
 * Shows a table's field in a control and reports the control's edits to the scope. markPending()
 * just flags an edit; the writing waits until the scope commits, which commitNow() asks for inside
 * guarded().
 */
#include "platform/ui/bind/FieldBinding.h"

#include "platform/dialogs/Guard.h"
#include "platform/ui/bind/BindScope.h"

#include <QtDebug>

namespace platform::ui {

FieldBinding::FieldBinding(BindScope& scope, QWidget* control, const QString& field)
    : scope_(scope), control_(control), field_(field)
{
}

void FieldBinding::show()
{
    if (!control_)
        return;
    showing_ = true;
    const TField* field = nullptr;
    const TClientDataSet* table = scope_.table();
    // A browsing table without rows has no current record, but one in another state, such as
    // inserting its first row, does.
    if (table && table->Active() &&
        (table->State() != TDataSetState::dsBrowse || table->RecordCount() > 0))
        field = scope_.table()->FindField(field_);
    try {
        display(field);
    } catch (const std::exception& e) {
        qWarning() << "cannot show field" << field_ << ":" << e.what();
        // Still under showing_, so clearing the control is not taken for an edit either.
        display(nullptr);
    }
    showing_ = false;
}

void FieldBinding::markPending()
{
    pending_ = true;
    scope_.notePending();
}

void FieldBinding::commitNow()
{
    guarded(control_ ? control_->window() : nullptr, [this] { scope_.commitPending(); });
}

} // namespace platform::ui
