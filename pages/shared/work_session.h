#pragma once

#include <QPair>
#include <QtGlobal>

// What the pages share of the work in progress, kept in one place: the
// series numbers (the one being taken, and the highest any series may hold)
// and the patient whose pictures the comparison lists were last given.
class WorkSession
{
public:
    using PatientKey = QPair<int, int>; // id, src; -1 for none

    // The number of the series being taken (or of the last one).
    int current_serie() const { return serie; }
    // Sets it, and the count the next series starts after.
    void set_current_serie(int number) { serie = highest_serie = number; }
    // A number a series may hold: the database's report of the stored ones,
    // a series still waiting in the station's outbox. The count never goes
    // down, and the series being taken keeps its number.
    void note_serie_in_use(int number) { highest_serie = qMax(highest_serie, number); }
    // The number the next series takes.
    int next_serie() const { return qMax(serie, highest_serie) + 1; }
    // A series starts: it takes the next number.
    void start_serie() { serie = highest_serie = next_serie(); }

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
    int highest_serie = 0;
    PatientKey listed_patient{-1, -1};
};
