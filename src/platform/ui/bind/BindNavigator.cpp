/*
 * Turns clicks on ten tool buttons into cursor moves and edits on the table of a scope. A click
 * goes to its handler, which passes an action to `act`; that runs it guarded and then sets the
 * buttons again. Changes made elsewhere arrive through the scope's signals and lead to the same
 * `updateButtons`, so the enabled state is worked out in one place. The scope is not owned and may
 * go first, which leaves the row in place with its buttons disabled.
 */
#include "platform/ui/bind/BindNavigator.h"

#include "platform/dialogs/Guard.h"
#include "platform/ui/bind/BindScope.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace platform::ui {

namespace {

struct ButtonLook {
    const char* name;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
};

// One entry per `Button` value, in the order of that enum. The handlers in the constructor and the
// `enabled` list in `updateButtons` use the same positions, so a new or moved button must change
// in all four places. A swapped pair would still compile, but show one action and run another.
constexpr std::array<ButtonLook, BindNavigator::kButtonCount> kLooks{{
    {"First", "go-first", QStyle::SP_MediaSkipBackward},
    {"Prior", "go-previous", QStyle::SP_MediaSeekBackward},
    {"Next", "go-next", QStyle::SP_MediaSeekForward},
    {"Last", "go-last", QStyle::SP_MediaSkipForward},
    {"Insert", "list-add", QStyle::SP_FileDialogNewFolder},
    {"Delete", "list-remove", QStyle::SP_TrashIcon},
    {"Edit", "document-edit", QStyle::SP_FileDialogDetailedView},
    {"Post", "dialog-ok-apply", QStyle::SP_DialogApplyButton},
    {"Cancel", "dialog-cancel", QStyle::SP_DialogCancelButton},
    {"Refresh", "view-refresh", QStyle::SP_BrowserReload},
}};

} // namespace

BindNavigator::BindNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    using Handler = void (BindNavigator::*)();
    constexpr std::array<Handler, kButtonCount> handlers{
        &BindNavigator::firstClicked,  &BindNavigator::priorClicked,  &BindNavigator::nextClicked,
        &BindNavigator::lastClicked,   &BindNavigator::insertClicked, &BindNavigator::deleteClicked,
        &BindNavigator::editClicked,   &BindNavigator::postClicked,   &BindNavigator::cancelClicked,
        &BindNavigator::refreshClicked};
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* b = new QToolButton(this);
        const ButtonLook& look = kLooks[i];
        b->setObjectName(QString::fromLatin1(look.name));
        b->setToolTip(QString::fromLatin1(look.name));
        // The style's standard icon is used when the desktop's icon theme lacks the named one.
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(look.themeIcon),
                                    style()->standardIcon(look.fallback)));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, handlers[i]);
        layout->addWidget(b);
        buttons_[i] = b;
    }
    updateButtons();
}

void BindNavigator::setScope(BindScope* scope)
{
    // Drops the old scope's connections, its `destroyed` included. Otherwise the end of a scope no
    // longer in use would clear the new one, and setting the same scope twice would connect it
    // twice.
    if (scope_)
        disconnect(scope_, nullptr, this, nullptr);
    scope_ = scope;
    if (scope_) {
        connect(scope_, &BindScope::tableChanged, this, &BindNavigator::updateButtons);
        connect(scope_, &BindScope::pendingChanged, this, &BindNavigator::updateButtons);
        connect(scope_, &QObject::destroyed, this, &BindNavigator::onScopeDestroyed);
    }
    updateButtons();
}

void BindNavigator::onScopeDestroyed()
{
    // Cleared before the update: `destroyed` comes from the QObject destructor, when the BindScope
    // part is already gone and `table()` must not be called.
    scope_ = nullptr;
    updateButtons();
}

void BindNavigator::setVisibleButtons(std::initializer_list<Button> shown)
{
    // Hides all first, so each call replaces the earlier choice and an empty list hides the whole
    // row. The order on screen is that of the layout, not of the list.
    for (QToolButton* b : buttons_)
        b->setVisible(false);
    for (Button b : shown)
        button(b)->setVisible(true);
}

void BindNavigator::updateButtons()
{
    const TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    const bool active = t && t->Active();
    // A missing or closed table counts as inactive with no records, which turns every button off
    // except post and cancel while an edit is pending.
    const TDataSetState state = active ? t->State() : TDataSetState::dsInactive;
    const bool browsing = state == TDataSetState::dsBrowse;
    const bool editing = active && !browsing;
    const bool pending = scope_ && scope_->hasPending();
    const int count = active ? t->RecordCount() : 0;
    const int recNo = active ? t->RecNo() : 0;
    // Record numbers start at 1. With 5 records, on record 1 only next and last are on, on record
    // 3 all four moves, on record 5 only first and prior. An empty open table has no moves, but
    // insert stays on.
    const bool notFirst = count > 0 && recNo > 1;
    const bool notLast = count > 0 && recNo < count;
    // Reading the file again would drop posted rows not saved yet.
    const bool canReload = browsing && !pending && !t->Modified() && !t->FileName().isEmpty() &&
                           QFileInfo(t->FileName()).isFile();

    const std::array<bool, kButtonCount> enabled{notFirst,
                                                 notFirst,
                                                 notLast,
                                                 notLast,
                                                 active,
                                                 active && (count > 0 || editing),
                                                 browsing && count > 0,
                                                 editing || pending,
                                                 editing || pending,
                                                 canReload};
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(enabled[i]);
}

// Runs a button's action on the table, showing a failure instead of throwing into Qt.
template <class F> void BindNavigator::act(F&& action)
{
    TClientDataSet* t = scope_ ? scope_->table() : nullptr;
    if (!t || !t->Active())
        return;
    // An action that throws ends inside `guarded`, so the buttons are set again after a failure
    // too, from whatever state the table was left in.
    guarded(window(), [&] { action(*t); });
    updateButtons();
}

void BindNavigator::firstClicked()
{
    act([](TClientDataSet& t) { t.First(); });
}
void BindNavigator::priorClicked()
{
    act([](TClientDataSet& t) { t.Prior(); });
}
void BindNavigator::nextClicked()
{
    act([](TClientDataSet& t) { t.Next(); });
}
void BindNavigator::lastClicked()
{
    act([](TClientDataSet& t) { t.Last(); });
}
void BindNavigator::insertClicked()
{
    act([](TClientDataSet& t) { t.Append(); });
}

void BindNavigator::deleteClicked()
{
    act([this](TClientDataSet& t) {
        // Any answer but yes leaves only the action; `act` still updates the buttons.
        if (confirmDelete_ &&
            dialogs().question(window(), QStringLiteral("Delete this record?")) != Answer::Yes)
            return;
        t.Delete();
    });
}

void BindNavigator::editClicked()
{
    act([](TClientDataSet& t) { t.Edit(); });
}

// The table asks the bound controls for their edits before it posts.
void BindNavigator::postClicked()
{
    act([](TClientDataSet& t) { t.Post(); });
}

void BindNavigator::cancelClicked()
{
    act([this](TClientDataSet& t) {
        // This must come before `Cancel`, so that no control still holds an edit the table could
        // ask for. When the table is only browsing and a control holds typed text, this call is
        // what takes the text back.
        scope_->refreshControls(); // edits typed but not written yet
        t.Cancel();
    });
}

void BindNavigator::refreshClicked()
{
    act([this](TClientDataSet& t) {
        // Read before `Close`, because the position has to be found again by counting once the
        // table is reopened.
        const int recNo = t.RecNo();
        t.Close();
        t.Open();
        reopenAt(recNo);
    });
}

void BindNavigator::reopenAt(int recNo)
{
    TClientDataSet* t = scope_->table();
    // Counts from the first record, where the cursor is expected after `Open`. For record 4 it
    // makes three steps. If only 2 records were read back, it stops on record 2, the last. The
    // place is kept by number, so it can be a different record when the rows changed.
    for (int i = 1; i < recNo && t->RecNo() < t->RecordCount(); ++i)
        t->Next();
}

} // namespace platform::ui
