#pragma once

#include <QString>

// What the doctor reads of a fault the station's disk reports: its Russian
// reasons, without the technical detail after them (SQLite's, the system's
// or the server's own words, in English) that only the log keeps. Reasons
// joined by "; " are worded one by one; one with no Russian words at all is
// left as it stands, there being nothing else to tell.
QString doctor_reason(const QString &fault);
