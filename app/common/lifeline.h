#pragma once

#include <QProcessEnvironment>

// The starter's side of a lifeline (StarterWatch is the started program's):
// a pipe whose read end only the started program inherits and whose write
// end only this program holds. However this program ends, the system closes
// the write end and the started program sees its starter gone.
class Lifeline
{
public:
    Lifeline() = default;
    Lifeline(const Lifeline &) = delete;
    Lifeline &operator=(const Lifeline &) = delete;
    ~Lifeline() { release(); }

    // Before the start: a new pipe whose read end the environment names under
    // the variable. False, and the variable removed, when no pipe can be made
    // (the program then runs until it is ended).
    bool prepare(QProcessEnvironment *environment, const QString &variable);
    // After the start: only the write end stays here.
    void started();
    // Lets the started program go: it ends as if the starter had.
    void release();

private:
    int read_end_ = -1;
    int write_end_ = -1;
};
