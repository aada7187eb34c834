#include "capture_withdrawals.h"

void capture_withdrawals::withdraw(const QString &capture_id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One store at a time is asked for: the outbox waits for its answer
    // before it asks for the next.
    withdrawn_ = capture_id;
    // Run under the lock, so the store cannot end (and its worker go)
    // meanwhile.
    if (running_ == capture_id && !committing_ && stall_check_)
        stall_check_();
}

void capture_withdrawals::store_begins(const QString &capture_id, std::function<void()> stall_check)
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = capture_id;
    stall_check_ = std::move(stall_check);
    committing_ = false;
}

bool capture_withdrawals::send_commit_unless_withdrawn(const std::function<bool()> &send_commit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_.isEmpty() && withdrawn_ == running_)
        return false;
    committing_ = true;
    return send_commit();
}

bool capture_withdrawals::withdrawn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !running_.isEmpty() && withdrawn_ == running_;
}

void capture_withdrawals::store_ends()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (withdrawn_ == running_)
        withdrawn_.clear();
    running_.clear();
    stall_check_ = nullptr;
    committing_ = false;
}
