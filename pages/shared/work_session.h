#pragma once

#include <QPair>

// What the pages share of the work in progress, kept in one place: the
// number of the last series (as the database worker reported it or a
// series start took it) and the patient whose pictures the comparison lists
// were last given.
class WorkSession
{
public:
    using PatientKey = QPair<int, int>; // id, src; -1 for none

    int current_serie() const { return serie; }
    void set_current_serie(int number) { serie = number; }
    // A series starts: it takes the next number.
    void start_serie() { ++serie; }

    // The lists are given this patient; true when it is not the one they had.
    bool list_patient(PatientKey patient)
    {
        const bool changed = patient != listed_patient;
        listed_patient = patient;
        return changed;
    }
    void forget_listed_patient() { listed_patient = {-1, -1}; }

private:
    int serie = 0;
    PatientKey listed_patient{-1, -1};
};
