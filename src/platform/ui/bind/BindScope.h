#pragma once

// The link between one table and the controls bound to its fields: the controls show the
// current record whenever the cursor, the rows or a field change, and write what the user
// entered when the edit is committed, or when the table is about to post or move on.

#include "platform/table/ClientDataSet.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;

namespace platform::ui {

class FieldBinding;

class BindScope : public QObject {
    Q_OBJECT
public:
    // The table must outlive the scope or tell it when it goes (the table does so itself).
    explicit BindScope(TClientDataSet& table, QObject* parent = nullptr);
    ~BindScope() override;

    // The bound table; null once it was destroyed.
    TClientDataSet* table() const { return table_; }

    // Text boxes write on Enter or on leaving the box; a text set by code writes at once.
    FieldBinding* bind(QLineEdit* edit, const QString& field);
    // Memos write on leaving the box.
    FieldBinding* bind(QPlainTextEdit* memo, const QString& field);
    FieldBinding* bind(QTextEdit* memo, const QString& field);
    // Lists write the chosen entry's text at once; a typed text of an editable list on Enter
    // or on leaving it.
    FieldBinding* bind(QComboBox* combo, const QString& field);
    // Shows the field; never writes.
    FieldBinding* bind(QLabel* label, const QString& field);
    // Check boxes and spin boxes write at once (a spin box on Enter or leaving it when typed).
    FieldBinding* bind(QCheckBox* check, const QString& field);
    FieldBinding* bind(QSpinBox* spin, const QString& field);

    // Writes every control's uncommitted edit into the current record, putting the table into
    // Edit first when it is browsing (Append when it has no record). Throws TableError when a
    // value does not fit its field; the controls not written keep what the user entered.
    void commitPending();
    // Shows the current record in every control again, dropping uncommitted edits.
    void refreshControls();
    // True while some control holds an edit not written to the table yet.
    bool hasPending() const;

signals:
    // The cursor, the rows, the state or the open state of the table changed.
    void tableChanged();
    // A control now holds, or no longer holds, an uncommitted edit.
    void pendingChanged();

private:
    friend class FieldBinding;
    FieldBinding* add(std::unique_ptr<FieldBinding> binding);
    void onTableEvent(TDataEvent event, int field);
    void onRecordChanged();
    void onFieldChanged(int field);
    void onTableDestroying();
    void notePending();

    TClientDataSet* table_;
    int listenerId_ = 0;
    std::vector<std::unique_ptr<FieldBinding>> bindings_;
    bool committing_ = false;
    bool hadPending_ = false;
};

} // namespace platform::ui
