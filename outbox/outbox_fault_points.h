#pragma once

// A seam for tests of the outbox: before each step that writes to the
// station's disk (a journal write, a capture's file written, a file
// removed) the outbox asks here whether the step may go on. The station
// itself never sets a hook, so every step goes on; a test sets one to make
// the n-th step fail (a full disk, a bad sector) or to end the process
// there (a kill between two commits).

#include <functional>

namespace outbox_fault_points {

enum class step {
    journal_write, // one journal statement that changes it (one commit)
    file_write,    // a capture's file written and renamed into place
    file_remove,   // a capture's file removed
};

enum class outcome {
    go_on,
    fail, // the step fails as on a full disk: nothing of it is done
};

using hook = std::function<outcome(step)>;

// Replaces the hook (an empty one lets every step go on). Set it while the
// outbox is idle; it is called in the outbox's thread.
void set_hook(hook h);
outcome at(step s);

} // namespace outbox_fault_points
