#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Makes sure only one copy of the workstation runs on a data folder. The
// lock is one the operating system drops with the process, however it ends
// (normal exit, exit after a cancelled login, crash, kill -9), so a copy that
// died never blocks the next start. Claiming is atomic, so of several copies
// started at the same moment exactly one wins.
class SingleInstanceGuard
{
public:
    enum Claim {
        claimed,         // this copy runs; the lock is held until the guard ends
        already_running, // another copy holds the lock
        unavailable,     // the lock file could not be used; the copy may run
    };

    // The lock file in the data folder.
    SingleInstanceGuard();
    explicit SingleInstanceGuard(const QString &lockFilePath);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    Claim claim();
    bool held() const;
    QString lock_file_path() const { return path_; }

    static QString default_lock_file_path();

    // The refusal shown to a second copy, through the message presenter;
    // returns the exit code of a refused start (1).
    static int refuse_second_instance();
    static QString refusal_title();
    static QString refusal_text();

private:
    void release();

    QString path_;
#ifdef Q_OS_UNIX
    int fd_ = -1;
#else
    std::unique_ptr<QLockFile> lock_;
#endif
};
