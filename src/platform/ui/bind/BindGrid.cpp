#include "platform/ui/bind/BindGrid.h"

#include "platform/dialogs/Guard.h"
#include "platform/ui/bind/BindScope.h"

#include <QHeaderView>

namespace platform::ui {

BindGrid::BindGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setWordWrap(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int line, int, int previous, int) {
                if (!filling_ && line != previous)
                    onLineChosen(line);
            });
}

void BindGrid::setScope(BindScope* scope)
{
    if (scope_)
        disconnect(scope_, nullptr, this, nullptr);
    scope_ = scope;
    if (scope_) {
        connect(scope_, &BindScope::tableChanged, this, &BindGrid::onTableChanged);
        connect(scope_, &QObject::destroyed, this, [this] {
            scope_ = nullptr;
            refill();
        });
    }
    refill();
}

void BindGrid::setHiddenFields(const QStringList& fields)
{
    hidden_ = fields;
    for (int c = 0; c < columnCount(); ++c)
        setColumnHidden(c, hidden_.contains(horizontalHeaderItem(c)->text()));
}

int BindGrid::columnOf(const QString& field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (const QTableWidgetItem* h = horizontalHeaderItem(c); h && h->text() == field)
            return c;
    return -1;
}

void BindGrid::onTableChanged()
{
    if (filling_)
        return;
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    // A record being edited is shown by the bound controls; the grid follows once it is posted.
    if (t && t->Active() && (t->State() != TDataSetState::dsBrowse || scope_->hasPending()))
        return;
    // Filled from the event loop: walking the table now would move the cursor of whoever is
    // going through it (and its end-of-table mark), and many changes in a row fill once.
    if (!refillQueued_) {
        refillQueued_ = true;
        QMetaObject::invokeMethod(this, &BindGrid::queuedRefill, Qt::QueuedConnection);
    }
}

void BindGrid::queuedRefill()
{
    refillQueued_ = false;
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    if (t && t->Active() && (t->State() != TDataSetState::dsBrowse || scope_->hasPending()))
        return;
    refill();
}

// Walks the table from its first record and comes back to where it was; moving while browsing
// changes no record.
void BindGrid::refill()
{
    filling_ = true;
    clearContents();
    setRowCount(0);
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    if (!t || !t->Active()) {
        setColumnCount(0);
        filling_ = false;
        return;
    }
    std::vector<int> columns;
    QStringList titles;
    for (int i = 0; i < t->FieldCount(); ++i)
        if (t->FieldDefs()[size_t(i)].DataType != FieldType::Graphic) {
            columns.push_back(i);
            titles << t->FieldDefs()[size_t(i)].Name;
        }
    setColumnCount(int(columns.size()));
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columnCount(); ++c)
        setColumnHidden(c, hidden_.contains(titles[c]));
    const int recNo = t->RecNo();
    setRowCount(t->RecordCount());
    int line = 0;
    for (t->First(); !t->Eof(); t->Next(), ++line)
        for (size_t c = 0; c < columns.size(); ++c)
            setItem(line, int(c), new QTableWidgetItem(t->Fields(columns[c]).AsString()));
    t->First();
    for (int i = 1; i < recNo && !t->Eof(); ++i)
        t->Next();
    resizeColumnsToContents();
    chooseCurrent();
    filling_ = false;
}

void BindGrid::chooseCurrent()
{
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    const int line = t && t->Active() ? t->RecNo() - 1 : -1;
    if (line >= 0 && line < rowCount()) {
        setCurrentCell(line, std::max(0, currentColumn()));
        scrollToItem(currentItem());
    } else
        setCurrentCell(-1, -1);
}

void BindGrid::onLineChosen(int line)
{
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    if (!t || !t->Active() || line < 0)
        return;
    const bool posts = t->State() != TDataSetState::dsBrowse || scope_->hasPending();
    filling_ = true; // the steps of the move change no line
    guarded(window(), [&] {
        t->First(); // moving posts a changed record first
        for (int i = 0; i < line && !t->Eof(); ++i)
            t->Next();
    });
    filling_ = false;
    if (posts) // the posted values
        onTableChanged();
}

} // namespace platform::ui
