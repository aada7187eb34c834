#include "capture_withdrawals.h"

bool capture_withdrawals::withdraw(const QString &capture_id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Several stores may be asked for at once (the outbox's uploader's and
    // those the station's disk did not keep): each keeps its own mark.
    withdrawn_.insert(capture_id);
    const bool running = running_ == capture_id;
    // Run under the lock, so the store cannot end (and its worker go)
    // meanwhile.
    if (running && !committing_ && stall_check_)
        stall_check_();
    return !(running && committing_) && !unanswered_.contains(capture_id);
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
    if (!running_.isEmpty() && withdrawn_.contains(running_))
        return false;
    committing_ = true;
    return send_commit();
}

bool capture_withdrawals::withdrawn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !running_.isEmpty() && withdrawn_.contains(running_);
}

void capture_withdrawals::store_ends(bool stored)
{
    std::lock_guard<std::mutex> lock(mutex_);
    withdrawn_.remove(running_);
    if (stored)
        unanswered_.remove(running_);
    else if (committing_)
        unanswered_.insert(running_);
    running_.clear();
    stall_check_ = nullptr;
    committing_ = false;
}
