#pragma once

// A read-only grid over the table of a BindScope, for small tables: one line per visible
// record, one column per field (pictures left out). Choosing a line moves the table to that
// record; the grid is filled again, from the event loop, after the table changed while no
// record is being edited.

#include <QTableWidget>

namespace platform::ui {

class BindScope;

class BindGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit BindGrid(QWidget* parent = nullptr);

    // The scope whose table the grid shows; null detaches.
    void setScope(BindScope* scope);
    // Fills the grid from the table now, the table's current record chosen.
    void refill();
    // Fields whose columns stay hidden, whenever the grid is filled.
    void setHiddenFields(const QStringList& fields);
    // The column showing the named field, or -1.
    int columnOf(const QString& field) const;

private:
    void onTableChanged();
    void queuedRefill();
    void onLineChosen(int line);
    void chooseCurrent();

    BindScope* scope_ = nullptr;
    bool filling_ = false;
    bool refillQueued_ = false;
    QStringList hidden_;
};

} // namespace platform::ui
