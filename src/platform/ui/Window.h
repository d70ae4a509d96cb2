#pragma once

// The shape every window of the program shares: its program-wide instance pointer, its show,
// activation and close forwarded to guarded hooks, and handlers connected by name.

#include "platform/dialogs/Guard.h"
#include "platform/ui/ScreenFit.h"

#include <QCloseEvent>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <type_traits>

namespace platform::ui {

// A program-wide window variable whose window is built on first use, through the maker the start
// code registers. Using the window (-> or *, or `ensure`) builds it; reading the variable as a
// pointer, as a check whether the window exists or is open does, never builds it.
template <class W> class OnDemand {
public:
    using Maker = std::function<void()>;

    // The maker must leave the window in this variable (its Instance does that).
    void setMaker(Maker maker) { maker_ = std::move(maker); }
    void clearMaker() { maker_ = nullptr; }
    // The window, built first when it does not exist; null when there is no maker.
    W* ensure()
    {
        if (!window_ && maker_)
            maker_();
        return window_;
    }
    W* operator->() { return ensure(); }
    W& operator*() { return *ensure(); }
    // The window when it exists, else null.
    operator W*() const { return window_; }
    W*& slot() { return window_; }

private:
    W* window_ = nullptr;
    Maker maker_;
};

// Points a program-wide instance variable at a window for the window's life; at the end it
// clears the variable only if it still points at this window.
template <class W> class Instance {
public:
    Instance(W*& slot, W* self) : slot_(slot), self_(self) { slot_ = self_; }
    Instance(OnDemand<W>& slot, W* self) : Instance(slot.slot(), self) {}
    ~Instance()
    {
        if (slot_ == self_)
            slot_ = nullptr;
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

private:
    W*& slot_;
    W* self_;
};

namespace detail {
template <class R> QWidget* guardParent(R* receiver)
{
    if constexpr (std::is_base_of_v<QWidget, R>)
        return receiver;
    else
        return nullptr;
}
} // namespace detail

// Connects a signal to a named member handler that runs inside `guarded`, so an error it throws
// is shown as a notice instead of reaching the event loop. The handler may take fewer
// arguments than the signal gives.
template <class Sender, class Signal, class Receiver, class R, class... Args>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* receiver,
                                       R (Receiver::*handler)(Args...))
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        guarded(detail::guardParent(receiver), [&] { (receiver->*handler)(args...); });
    });
}

// A top-level window over a Qt widget class (QWidget, QMainWindow): a show that is not the
// system's own restore runs FormShow and then keeps the window whole on its screen (whatever
// place it was designed at, kept or last left), an activation runs FormActivate, a close asks
// FormCloseQuery (an error there keeps the window open) and then runs FormClose. Each hook runs
// guarded; the defaults do nothing.
template <class Base> class Window : public Base {
public:
    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window)
        : Base(parent, flags)
    {
    }

    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Show && !e->spontaneous()) {
            guarded(this, [this] { FormShow(); });
            keepOnScreen(this);
        } else if (e->type() == QEvent::WindowActivate)
            guarded(this, [this] { FormActivate(); });
        return Base::event(e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        bool canClose = false;
        guarded(this, [&] { canClose = FormCloseQuery(); });
        if (!canClose) {
            e->ignore();
            return;
        }
        guarded(this, [this] { FormClose(); });
        Base::closeEvent(e);
        e->accept();
    }
};

} // namespace platform::ui
