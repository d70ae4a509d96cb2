#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::image {

// Bytes that decoders running at the same time may hold together. A decode reserves its
// expected peak before it starts and gives it back when it ends; callers wait their turn in
// the order they came. A decode larger than the whole budget waits until nothing else runs
// and then runs alone.
class DecodeBudget {
public:
    // Room for decoders in the whole program: every thumbnail loader shares it unless given
    // another one.
    static constexpr qint64 kDefaultBytes = 160 * 1024 * 1024;
    static const std::shared_ptr<DecodeBudget>& processWide();

    explicit DecodeBudget(qint64 capacityBytes);
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Bytes held on behalf of one decode, given back when it is destroyed or released.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share() { release(); }
        // False when the wait for it was abandoned.
        explicit operator bool() const { return granted_; }
        void release();

    private:
        friend class DecodeBudget;
        Share(DecodeBudget* budget, qint64 bytes) : budget_(budget), bytes_(bytes), granted_(true)
        {
        }
        DecodeBudget* budget_ = nullptr;
        qint64 bytes_ = 0;
        bool granted_ = false;
    };

    // Waits without spinning until bytes fit beside what is held and every earlier caller has
    // been served. Gives up, returning an empty share, once abandoned() is true when the
    // caller is woken (by a release or by wakeWaiters()). Zero bytes are granted at once.
    [[nodiscard]] Share reserve(qint64 bytes, const std::function<bool()>& abandoned);
    // Makes every waiter check again whether it still wants its share.
    void wakeWaiters();

    qint64 capacityBytes() const { return capacity_; }
    qint64 heldBytes() const;
    int waiting() const;
    // Most bytes and most shares held at the same time so far.
    qint64 peakBytes() const;
    int peakHolders() const;

private:
    void give(qint64 bytes);

    const qint64 capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint64_t> queue_; // tickets of the callers still waiting, oldest first
    std::uint64_t nextTicket_ = 0;
    qint64 held_ = 0;
    int holders_ = 0;
    qint64 peakBytes_ = 0;
    int peakHolders_ = 0;
};

} // namespace platform::image
