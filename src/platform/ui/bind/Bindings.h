/*
 * Ties Qt controls to table fields, one FieldBinding subclass for each kind of control.
 * FieldBinding::show() calls display() with the current record's field, or with null when there is
 * none, and store() carries the control's value the other way. The handlers named on... are the
 * control's side of this; the base gives them showing(), to tell a value being displayed from an
 * edit, and markPending() and commitNow() to pass an edit on.
 */
#pragma once

// The bindings of each kind of control (made through BindScope::bind).

#include "platform/ui/bind/FieldBinding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;

namespace platform::ui {

class LineEditBinding : public FieldBinding {
public:
    LineEditBinding(BindScope& scope, QLineEdit* edit, const QString& field);

private:
    void display(const TField* field) override;
    void store(TField& field) override;
    void onTextChanged();
    void onEditingFinished();
    QLineEdit* edit_;
};

// QPlainTextEdit or QTextEdit, as plain text.
template <class Memo> class MemoBinding : public FieldBinding {
public:
    MemoBinding(BindScope& scope, Memo* memo, const QString& field);

private:
    void display(const TField* field) override;
    void store(TField& field) override;
    // QPlainTextEdit and QTextEdit have no editingFinished signal as QLineEdit has, so the memo's
    // events are watched here instead.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onTextChanged();
    Memo* memo_;
};

class ComboBoxBinding : public FieldBinding {
public:
    ComboBoxBinding(BindScope& scope, QComboBox* combo, const QString& field);

private:
    void display(const TField* field) override;
    void store(TField& field) override;
    void onIndexChanged();
    void onTextEdited();
    void onEditingFinished();
    void onEntriesChanging();
    void onEntriesChanged();
    QComboBox* combo_;
    bool entriesChanging_ = false;
};

class LabelBinding : public FieldBinding {
public:
    LabelBinding(BindScope& scope, QLabel* label, const QString& field);

private:
    void display(const TField* field) override;
    // A label takes no input, so a commit that reaches this binding leaves the field unchanged.
    void store(TField&) override {}
    QLabel* label_;
};

class CheckBoxBinding : public FieldBinding {
public:
    CheckBoxBinding(BindScope& scope, QCheckBox* check, const QString& field);

private:
    void display(const TField* field) override;
    void store(TField& field) override;
    void onToggled();
    QCheckBox* check_;
};

class SpinBoxBinding : public FieldBinding {
public:
    SpinBoxBinding(BindScope& scope, QSpinBox* spin, const QString& field);

private:
    void display(const TField* field) override;
    void store(TField& field) override;
    void onValueChanged();
    QSpinBox* spin_;
};

} // namespace platform::ui
