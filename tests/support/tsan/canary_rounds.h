#pragma once

// What the thread-check canaries share. The sanitizer has let a canary's
// race pass once, on a busy CI machine, so each canary runs its race in
// several rounds, each on threads and objects of its own and on a variable
// of its own; the first report ends the program. A bridge that orders what
// the canary keeps unordered hides every round.

#include <QtTest>

constexpr int canary_rounds = 5;

// A round's racy variable, on a cache line of its own.
struct alignas(64) canary_tally
{
    int value = 0;
};

template <typename Race> void run_canary_rounds(canary_tally (&tallies)[canary_rounds], Race race)
{
    for (int round = 0; round < canary_rounds && !QTest::currentTestFailed(); ++round)
        race(tallies[round].value);
}
