/*
 * Carries values between Qt controls and table fields, with one binding class for each kind of
 * control. `display` puts a field into the control and must accept a null field; `store` goes the
 * other way while the scope commits. Change signals come from user and code alike, so handlers
 * check `showing()` to leave out changes made by `display` itself. What remains is marked pending
 * first and then committed, at once for a finished choice or later for typed text.
 */
#include "platform/ui/bind/Bindings.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace platform::ui {

namespace {

QString textOf(const TField* field)
{
    // No field and a null value both give an empty text, so the callers need no check of their
    // own.
    return field && !field->IsNull() ? field->AsString() : QString();
}

// An emptied box stores null, so an empty box and a null field look and compare alike.
void storeText(TField& field, const QString& text)
{
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

} // namespace

// --- text box ---

LineEditBinding::LineEditBinding(BindScope& scope, QLineEdit* edit, const QString& field)
    : FieldBinding(scope, edit, field), edit_(edit)
{
    connect(edit, &QLineEdit::textChanged, this, &LineEditBinding::onTextChanged);
    connect(edit, &QLineEdit::editingFinished, this, &LineEditBinding::onEditingFinished);
}

void LineEditBinding::display(const TField* field)
{
    edit_->setText(textOf(field)); // also clears the box's modified flag
}

void LineEditBinding::store(TField& field)
{
    storeText(field, edit_->text());
}

// Typing waits for the commit; a text that code puts in the box is a commit of its own.
void LineEditBinding::onTextChanged()
{
    // `display` sets the text too and raises this same signal; without the check, showing a record
    // would write it back.
    if (showing())
        return;
    markPending();
    // Qt sets the modified flag for typing and clears it in `setText`, which tells the two apart.
    if (!edit_->isModified())
        commitNow();
}

void LineEditBinding::onEditingFinished()
{
    // The signal also comes when the box is left without a change, and again on leaving after
    // Enter. Only a waiting edit is written, so a mere visit does not put the table into Edit.
    if (pending())
        commitNow();
}

// --- memo ---

template <class Memo>
MemoBinding<Memo>::MemoBinding(BindScope& scope, Memo* memo, const QString& field)
    : FieldBinding(scope, memo, field), memo_(memo)
{
    connect(memo, &Memo::textChanged, this, &MemoBinding::onTextChanged);
    memo->installEventFilter(this);
}

template <class Memo> void MemoBinding<Memo>::display(const TField* field)
{
    memo_->setPlainText(textOf(field));
}

template <class Memo> void MemoBinding<Memo>::store(TField& field)
{
    // Plain text only: formatting in a `QTextEdit` is not stored.
    storeText(field, memo_->toPlainText());
}

template <class Memo> bool MemoBinding<Memo>::eventFilter(QObject* watched, QEvent* event)
{
    // Losing the focus is the memo's only own moment to commit, since it has no signal for
    // finished editing. Text set by code therefore also waits for this or for the scope's next
    // commit.
    if (watched == memo_ && event->type() == QEvent::FocusOut && pending())
        commitNow();
    // False lets the memo handle the event itself, as it must to stop its cursor and update its
    // look.
    return false;
}

template <class Memo> void MemoBinding<Memo>::onTextChanged()
{
    if (!showing())
        markPending();
}

// The member bodies are in this source file, so each memo class in use is instantiated here;
// another one would fail to link without its own line.
template class MemoBinding<QPlainTextEdit>;
template class MemoBinding<QTextEdit>;

// --- list ---

ComboBoxBinding::ComboBoxBinding(BindScope& scope, QComboBox* combo, const QString& field)
    : FieldBinding(scope, combo, field), combo_(combo)
{
    connect(combo, &QComboBox::currentIndexChanged, this, &ComboBoxBinding::onIndexChanged);
    // Filling or emptying the list moves the current entry too; that is no choice.
    QAbstractItemModel* entries = combo->model();
    // The first three signals set `entriesChanging_`, the last three clear it. The combo connected
    // to its model earlier and Qt calls slots in connection order, so the combo moves its current
    // entry while the flag is still set. The model is taken once, so it has to be in place before
    // binding.
    connect(entries, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &ComboBoxBinding::onEntriesChanging);
    connect(entries, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &ComboBoxBinding::onEntriesChanging);
    connect(entries, &QAbstractItemModel::modelAboutToBeReset, this,
            &ComboBoxBinding::onEntriesChanging);
    connect(entries, &QAbstractItemModel::rowsInserted, this, &ComboBoxBinding::onEntriesChanged);
    connect(entries, &QAbstractItemModel::rowsRemoved, this, &ComboBoxBinding::onEntriesChanged);
    connect(entries, &QAbstractItemModel::modelReset, this, &ComboBoxBinding::onEntriesChanged);
    // Only an editable list has a line edit, and it too must exist before binding.
    if (QLineEdit* edit = combo->lineEdit()) {
        connect(edit, &QLineEdit::textEdited, this, &ComboBoxBinding::onTextEdited);
        connect(edit, &QLineEdit::editingFinished, this, &ComboBoxBinding::onEditingFinished);
    }
}

void ComboBoxBinding::display(const TField* field)
{
    const QString text = textOf(field);
    // With the entries A and B, a field holding B selects index 1. C is not found and gives -1: an
    // editable list then shows C as its text, a fixed list shows no choice. An empty value skips
    // the search, so it does not select an empty entry.
    const int index = text.isEmpty() ? -1 : combo_->findText(text, Qt::MatchExactly);
    combo_->setCurrentIndex(index);
    if (index < 0 && combo_->isEditable())
        combo_->setEditText(text);
}

void ComboBoxBinding::store(TField& field)
{
    storeText(field, combo_->currentText());
}

// A choice, by the user or by code, is written at once.
void ComboBoxBinding::onIndexChanged()
{
    if (showing() || entriesChanging_)
        return;
    markPending();
    commitNow();
}

void ComboBoxBinding::onEntriesChanging()
{
    entriesChanging_ = true;
}

// The record's value may be in the list now, or no longer.
void ComboBoxBinding::onEntriesChanged()
{
    entriesChanging_ = false;
    // Redraws from the record unless the user has typed something not written yet, which a
    // refilled list must not wipe out.
    if (!pending())
        show();
}

// `textEdited` comes from the user's typing and not from `setEditText`, and the text waits for
// Enter or for leaving the list.
void ComboBoxBinding::onTextEdited()
{
    if (!showing())
        markPending();
}

void ComboBoxBinding::onEditingFinished()
{
    if (pending())
        commitNow();
}

// --- label ---

LabelBinding::LabelBinding(BindScope& scope, QLabel* label, const QString& field)
    : FieldBinding(scope, label, field), label_(label)
{
}

// Nothing marks a label as pending, so a commit passes it by.
void LabelBinding::display(const TField* field)
{
    label_->setText(textOf(field));
}

// --- check box ---

CheckBoxBinding::CheckBoxBinding(BindScope& scope, QCheckBox* check, const QString& field)
    : FieldBinding(scope, check, field), check_(check)
{
    connect(check, &QCheckBox::toggled, this, &CheckBoxBinding::onToggled);
}

void CheckBoxBinding::display(const TField* field)
{
    // Null and false look the same here. The difference stays in the table until the user toggles
    // the box, because `store` writes true or false and never null.
    check_->setChecked(field && !field->IsNull() && field->AsBoolean());
}

void CheckBoxBinding::store(TField& field)
{
    field.SetAsBoolean(check_->isChecked());
}

void CheckBoxBinding::onToggled()
{
    if (showing())
        return;
    markPending();
    commitNow();
}

// --- spin box ---

SpinBoxBinding::SpinBoxBinding(BindScope& scope, QSpinBox* spin, const QString& field)
    : FieldBinding(scope, spin, field), spin_(spin)
{
    // Typed digits are one value, written on Enter or on leaving the box.
    spin->setKeyboardTracking(false);
    connect(spin, &QSpinBox::valueChanged, this, &SpinBoxBinding::onValueChanged);
}

void SpinBoxBinding::display(const TField* field)
{
    // A null field shows the minimum, and Qt limits a value to the box's range: with 0 to 10, a
    // field of 25 shows as 10. The field itself is unchanged until the user picks another value.
    spin_->setValue(field && !field->IsNull() ? field->AsInteger() : spin_->minimum());
}

void SpinBoxBinding::store(TField& field)
{
    field.SetAsInteger(spin_->value());
}

void SpinBoxBinding::onValueChanged()
{
    // Showing another record changes the value as well, and that must not start an edit.
    if (showing())
        return;
    markPending();
    commitNow();
}

} // namespace platform::ui
