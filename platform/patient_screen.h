#pragma once

// The patient's screen: the second display beside the doctor's primary one,
// switched on and off on demand. GUI thread.
class PatientScreen
{
public:
    virtual ~PatientScreen() = default;

    // Whether a second display is connected (switched on or not).
    virtual bool has_second_display() = 0;

    // Asks for the second display to be switched on or off. False when there
    // is no second display or the request could not be made.
    virtual bool set_enabled(bool on) = 0;
};
