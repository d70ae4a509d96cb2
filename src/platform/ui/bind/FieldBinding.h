#pragma once

// One control bound to one field of a BindScope's table.

#include "platform/table/ClientDataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform::ui {

class BindScope;

class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(BindScope& scope, QWidget* control, const QString& field);

    const QString& fieldName() const { return field_; }
    QWidget* control() const { return control_; }
    // True while the control holds an edit not written to the field yet.
    bool pending() const { return pending_; }
    // Shows the field of the current record (empty without one). Not an edit: it writes
    // nothing back.
    void show();

protected:
    // Shows field's value in the control; null field means no record or no such field.
    virtual void display(const TField* field) = 0;
    // Writes the control's value into field.
    virtual void store(TField& field) = 0;

    // For the control's signal handlers: true while show() sets the control.
    bool showing() const { return showing_; }
    // The user (or code) changed the control: remember it for the next commit.
    void markPending();
    // Writes the pending edits now; a failure is shown to the user.
    void commitNow();

private:
    friend class BindScope;
    BindScope& scope_;
    QPointer<QWidget> control_;
    QString field_;
    bool pending_ = false;
    bool showing_ = false;
};

} // namespace platform::ui
