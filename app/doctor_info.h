#pragma once

#include <QMetaType>
#include <QMutex>
#include <QString>

// The user record the data layer answers a login with; also the shape of the
// logged-in user kept for the whole program.
struct doctor_info
{
    QString name;
    QString surname;
    QString second_name;
    QString institution;
    int role = 0;            // 0 administrator, 1 head doctor, 2 doctor
    bool registered = false; // this station's replication registration is confirmed
    int id = 0;
    int src = 0;

    bool is_nobody() const { return id == -1 || src == -1; }
    static doctor_info nobody();
};
Q_DECLARE_METATYPE(doctor_info)

// The logged-in user, written by the GUI thread at login and by the database
// worker during start-up, read by both: every access goes through its lock,
// and readers get a consistent copy.
class SharedUser
{
public:
    SharedUser();
    doctor_info get() const;
    void set(const doctor_info &user);
    void set_registered(bool registered);
    void reset_to_nobody();

private:
    mutable QMutex mutex_;
    doctor_info user_;
};
