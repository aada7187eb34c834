#pragma once

// Holds the spoken-command grammar files' writer busy while it lives (20 s
// at most), so a test sees what the GUI thread does without waiting for
// the files.

#include "voice_grammar.h"

#include <QDeadlineTimer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

class held_grammar_writer
{
public:
    held_grammar_writer()
    {
        // Shared: the job may look once more after the holder has gone.
        voice_grammar::writer()->start(QRunnable::create([busy = busy] {
            QDeadlineTimer limit(20000);
            while (*busy && !limit.hasExpired())
                QThread::msleep(5);
        }));
    }
    ~held_grammar_writer() { *busy = false; }
    held_grammar_writer(const held_grammar_writer &) = delete;
    held_grammar_writer &operator=(const held_grammar_writer &) = delete;

private:
    std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(true);
};
