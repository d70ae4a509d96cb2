/*
 * Keeps bound controls and the current record of a table in step, in both directions. Table events
 * enter at `onTableEvent` and make the bindings show their fields again; user edits wait as
 * pending flags until `commitPending` stores them. Writing sets off table events of its own, so
 * `committing_` marks that time and protects controls not written yet. Both signals let other
 * widgets follow without listening to the table themselves.
 */
#include "platform/ui/bind/BindScope.h"

#include "platform/ui/bind/Bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>

namespace platform::ui {

BindScope::BindScope(TClientDataSet& table, QObject* parent) : QObject(parent), table_(&table)
{
    listenerId_ =
        table.AddDataListener([this](TDataEvent event, int field) { onTableEvent(event, field); });
}

BindScope::~BindScope()
{
    // A table that went first has already cleared `table_`, so there is no listener left to
    // remove.
    if (table_)
        table_->RemoveDataListener(listenerId_);
}

FieldBinding* BindScope::add(std::unique_ptr<FieldBinding> binding)
{
    // Fills the control from the current record at once, without waiting for a table event. The
    // scope owns the binding, and the returned pointer stays valid for the scope's life even when
    // the vector grows.
    binding->show();
    bindings_.push_back(std::move(binding));
    return bindings_.back().get();
}

FieldBinding* BindScope::bind(QLineEdit* edit, const QString& field)
{
    return add(std::make_unique<LineEditBinding>(*this, edit, field));
}
FieldBinding* BindScope::bind(QPlainTextEdit* memo, const QString& field)
{
    return add(std::make_unique<MemoBinding<QPlainTextEdit>>(*this, memo, field));
}
FieldBinding* BindScope::bind(QTextEdit* memo, const QString& field)
{
    return add(std::make_unique<MemoBinding<QTextEdit>>(*this, memo, field));
}
FieldBinding* BindScope::bind(QComboBox* combo, const QString& field)
{
    return add(std::make_unique<ComboBoxBinding>(*this, combo, field));
}
FieldBinding* BindScope::bind(QLabel* label, const QString& field)
{
    return add(std::make_unique<LabelBinding>(*this, label, field));
}
FieldBinding* BindScope::bind(QCheckBox* check, const QString& field)
{
    return add(std::make_unique<CheckBoxBinding>(*this, check, field));
}
FieldBinding* BindScope::bind(QSpinBox* spin, const QString& field)
{
    return add(std::make_unique<SpinBoxBinding>(*this, spin, field));
}

bool BindScope::hasPending() const
{
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [](const auto& b) { return b->pending_; });
}

void BindScope::notePending()
{
    const bool now = hasPending();
    // Signals only the step between no edits and some. A second control that becomes pending while
    // the first still is sends nothing.
    if (now != hadPending_) {
        hadPending_ = now;
        emit pendingChanged();
    }
}

void BindScope::commitPending()
{
    if (committing_)
        return; // the table asks again while this commit puts it into Edit or Append
    // Collected before the table changes state, and without bindings whose control is gone.
    std::vector<FieldBinding*> pending;
    for (const auto& b : bindings_)
        if (b->pending_ && b->control_)
            pending.push_back(b.get());
    if (pending.empty())
        return;
    if (!table_ || !table_->Active()) {
        refreshControls(); // nothing to write into
        return;
    }

    // Resets the flag on every way out, a thrown error included; if it stayed set, later commits
    // would return at once and write nothing.
    struct Committing {
        BindScope& scope;
        explicit Committing(BindScope& s) : scope(s) { scope.committing_ = true; }
        ~Committing()
        {
            scope.committing_ = false;
            scope.notePending();
        }
    } guard(*this);
    // A table already in an edit or insert state takes the values as it is; starting another edit
    // is needed only from browsing.
    if (table_->State() == TDataSetState::dsBrowse) {
        if (table_->RecordCount() == 0)
            table_->Append();
        else
            table_->Edit();
    }
    for (FieldBinding* b : pending) {
        // The pending flag falls only after the store, so a field event during it does not redraw
        // this control. If the second of three values throws, the first is in the record, and the
        // second and third stay pending with their text.
        b->store(table_->FieldByName(b->field_));
        b->pending_ = false;
        b->show(); // what the field kept, cut to its size
    }
}

void BindScope::refreshControls()
{
    for (const auto& b : bindings_) {
        b->pending_ = false;
        b->show();
    }
    notePending();
}

void BindScope::onTableEvent(TDataEvent event, int field)
{
    switch (event) {
    case TDataEvent::RecordChanged:
        onRecordChanged();
        break;
    case TDataEvent::FieldChanged:
        onFieldChanged(field);
        break;
    case TDataEvent::StateChanged:
        // Only the state changed, so the controls keep their contents, typed text included.
        emit tableChanged();
        break;
    case TDataEvent::UpdateRecord:
        commitPending();
        break;
    case TDataEvent::Destroying:
        onTableDestroying();
        break;
    }
}

// While a commit runs, the controls it is about to write keep what the user entered.
void BindScope::onRecordChanged()
{
    for (const auto& b : bindings_) {
        if (committing_ && b->pending_)
            continue;
        b->pending_ = false;
        b->show();
    }
    notePending();
    emit tableChanged();
}

void BindScope::onFieldChanged(int field)
{
    const TField* changed = &table_->Fields(field);
    for (const auto& b : bindings_) {
        // Compares the field objects, so several controls bound to one field are all redrawn. A
        // control still waiting in a running commit is left alone.
        if ((committing_ && b->pending_) || table_->FindField(b->field_) != changed)
            continue;
        b->pending_ = false;
        b->show();
    }
    notePending();
}

void BindScope::onTableDestroying()
{
    // Cleared first, so the redraw and the slots of `tableChanged` find no table instead of one
    // being destroyed.
    table_ = nullptr;
    listenerId_ = 0;
    refreshControls();
    emit tableChanged();
}

} // namespace platform::ui
