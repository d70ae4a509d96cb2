#pragma once

// A row of tool buttons that moves through and edits the table of a BindScope: first, prior,
// next, last, insert, delete, edit, post, cancel, refresh. Buttons follow the table: moves
// are off at the first or last record, post and cancel only while a record is being edited
// or a bound control holds an edit.

#include <QWidget>

#include <array>
#include <initializer_list>

class QToolButton;

namespace platform::ui {

class BindScope;

class BindNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int kButtonCount = 10;

    explicit BindNavigator(QWidget* parent = nullptr);

    // The scope whose table the buttons act on; null detaches.
    void setScope(BindScope* scope);
    // Shows only the given buttons, in their fixed order.
    void setVisibleButtons(std::initializer_list<Button> shown);
    // Delete asks the user first (default on).
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    QToolButton* button(Button b) const { return buttons_[size_t(b)]; }

public slots:
    // Enables the buttons by the table's state and position.
    void updateButtons();

private:
    void firstClicked();
    void priorClicked();
    void nextClicked();
    void lastClicked();
    void insertClicked();
    void deleteClicked();
    void editClicked();
    void postClicked();
    void cancelClicked();
    void refreshClicked();
    void reopenAt(int recNo);
    void onScopeDestroyed();
    template <class F> void act(F&& action);

    std::array<QToolButton*, kButtonCount> buttons_{};
    BindScope* scope_ = nullptr;
    bool confirmDelete_ = true;
};

} // namespace platform::ui
