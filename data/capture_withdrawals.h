#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

// The doctor's deletion of a capture whose store the database worker has
// been asked for, told to the worker past its queue: the worker may be
// blocked in that very store on a server that stopped answering. A store
// checks its request's mark right before it sends its commit, under the
// same lock the deletion takes, so a deletion made before the commit left
// leaves no row at all; one made after it is a deletion of the row. The
// outbox's close withdraws the stores it will not wait for in the same way.
//
// A mark belongs to one request, not to its capture: the next start may
// ask for the same capture again while a store the close withdrew still
// waits in the worker's queue, and that later request is neither withdrawn
// nor answered by it.
//
// Shared by the outbox's thread (which marks) and the worker's thread
// (which stores); every call is thread-safe.
class capture_withdrawals
{
public:
    // A number no other store request of this run has; 0 names none.
    static quint64 new_request();

    // The store request is withdrawn: from now on no try of it sends a
    // commit. False when a commit of its capture has already left and what
    // became of it was never answered (the one running now, or a try whose
    // commit's answer was lost): it may be stored all the same.
    bool withdraw(quint64 request, const QString &capture_id);

    // The worker's side of one store. stall_check is run when the request
    // is withdrawn before its commit left: it asks at once whether the
    // server still answers, and cuts the request short when it does not.
    void store_begins(quint64 request, const QString &capture_id, std::function<void()> stall_check);
    // Runs send_commit unless the request was withdrawn; from then on a
    // withdrawal cannot stop the commit. True when it was sent.
    bool send_commit_unless_withdrawn(const std::function<bool()> &send_commit);
    // Whether the running store's request was withdrawn.
    bool withdrawn() const;
    // Whether a commit of the capture left and was never answered, and no
    // try found it stored since: it may be stored although no try said so.
    bool commit_unanswered(const QString &capture_id) const;
    // Called once the store's answer is on its way: stored tells whether
    // its row is committed.
    void store_ends(bool stored);

private:
    bool running_withdrawn() const;

    mutable std::mutex mutex_;
    std::function<void()> stall_check_;
    // Requests withdrawn: a request's later tries (its sender may try
    // again) stay withdrawn too. One number each, and only for stores a
    // deletion or a close met.
    QSet<quint64> withdrawn_;
    QSet<QString> unanswered_; // captures a commit left for, its answer lost
    quint64 running_ = 0;      // the request whose store runs now
    QString running_capture_;
    bool committing_ = false;
};
