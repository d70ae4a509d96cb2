/*
 * Hands out byte reservations in order of arrival. reserve() takes a ticket and sleeps on changed_
 * until that ticket is at the front and its bytes fit; the Share it returns gives them back
 * through give(). mutex_ guards the queue and the counters, and a change that may let a waiter go
 * on wakes them all, since only the front one can proceed. A Share keeps a plain pointer, so the
 * budget must outlive it.
 */
#include "platform/image/DecodeBudget.h"

#include <algorithm>

namespace platform::image {

const std::shared_ptr<DecodeBudget>& DecodeBudget::processWide()
{
    static const auto budget = std::make_shared<DecodeBudget>(kDefaultBytes);
    return budget;
}

DecodeBudget::DecodeBudget(qint64 capacityBytes) : capacity_(std::max<qint64>(1, capacityBytes)) {}

DecodeBudget::Share::Share(Share&& other) noexcept
    : budget_(other.budget_), bytes_(other.bytes_), granted_(other.granted_)
{
    // The source is emptied so that its destructor does not give the same bytes back twice.
    other.budget_ = nullptr;
    other.bytes_ = 0;
    other.granted_ = false;
}

DecodeBudget::Share& DecodeBudget::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        release();
        std::swap(budget_, other.budget_);
        std::swap(bytes_, other.bytes_);
        std::swap(granted_, other.granted_);
    }
    return *this;
}

void DecodeBudget::Share::release()
{
    if (budget_)
        budget_->give(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

DecodeBudget::Share DecodeBudget::reserve(qint64 bytes, const std::function<bool()>& abandoned)
{
    // Granted without a budget, so releasing it changes no counter.
    if (bytes <= 0)
        return Share(nullptr, 0);
    // A decode larger than the budget takes all of it, so it runs alone.
    bytes = std::min(bytes, capacity_);
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    queue_.push_back(ticket);
    for (;;) {
        // Runs with mutex_ held, so abandoned() must not call back into this budget.
        if (abandoned && abandoned()) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
            changed_.notify_all(); // the next in line may fit now
            return Share();
        }
        // With a capacity of 160, 100 held and 80 wanted at the front, a later caller wanting 10
        // waits too, so large decodes are not starved.
        if (queue_.front() == ticket && held_ + bytes <= capacity_)
            break;
        changed_.wait(lock);
    }
    queue_.pop_front();
    held_ += bytes;
    ++holders_;
    peakBytes_ = std::max(peakBytes_, held_);
    peakHolders_ = std::max(peakHolders_, holders_);
    changed_.notify_all(); // the next in line may fit beside this one
    return Share(this, bytes);
}

void DecodeBudget::give(qint64 bytes)
{
    {
        std::lock_guard lock(mutex_);
        if (bytes > 0) {
            held_ -= bytes;
            --holders_;
        }
    }
    changed_.notify_all();
}

void DecodeBudget::wakeWaiters()
{
    // Taking the lock orders this after a waiter's check, so the wake cannot be missed.
    {
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

qint64 DecodeBudget::heldBytes() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

int DecodeBudget::waiting() const
{
    std::lock_guard lock(mutex_);
    return int(queue_.size());
}

qint64 DecodeBudget::peakBytes() const
{
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

int DecodeBudget::peakHolders() const
{
    std::lock_guard lock(mutex_);
    return peakHolders_;
}

} // namespace platform::image
