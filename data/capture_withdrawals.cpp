#include "capture_withdrawals.h"

#include <atomic>

quint64 capture_withdrawals::new_request()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

bool capture_withdrawals::withdraw(quint64 request, const QString &capture_id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Several stores may be asked for at once (the outbox's uploader's and
    // those the station's disk did not keep): each keeps its own mark.
    if (request != 0)
        withdrawn_.insert(request);
    const bool running = request != 0 && running_ == request;
    // Run under the lock, so the store cannot end (and its worker go)
    // meanwhile.
    if (running && !committing_ && stall_check_)
        stall_check_();
    return !(running && committing_) && !unanswered_.contains(capture_id);
}

void capture_withdrawals::store_begins(quint64 request, const QString &capture_id, std::function<void()> stall_check)
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = request;
    running_capture_ = capture_id;
    stall_check_ = std::move(stall_check);
    committing_ = false;
}

bool capture_withdrawals::running_withdrawn() const
{
    return running_ != 0 && withdrawn_.contains(running_);
}

bool capture_withdrawals::send_commit_unless_withdrawn(const std::function<bool()> &send_commit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_withdrawn())
        return false;
    committing_ = true;
    return send_commit();
}

bool capture_withdrawals::withdrawn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_withdrawn();
}

bool capture_withdrawals::commit_unanswered(const QString &capture_id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unanswered_.contains(capture_id);
}

void capture_withdrawals::store_ends(bool stored)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stored)
        unanswered_.remove(running_capture_);
    else if (committing_)
        unanswered_.insert(running_capture_);
    running_ = 0;
    running_capture_.clear();
    stall_check_ = nullptr;
    committing_ = false;
}
