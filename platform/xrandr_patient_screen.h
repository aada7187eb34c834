#pragma once

#include "patient_screen.h"

#include <QString>
#include <QStringList>

// The patient's screen through the xrandr program (X11): the outputs are read
// with "xrandr --query"; the second one is switched on to the right of the
// primary output ("--output N --auto --right-of P") or off ("--output N --off").
// Every call goes through the process launcher with an argument list.
class XrandrPatientScreen : public PatientScreen
{
public:
    // program: the xrandr executable (a full path, or empty when missing).
    explicit XrandrPatientScreen(const QString &program);

    bool has_second_display() override;
    bool set_enabled(bool on) override;

    static constexpr int query_timeout_ms = 3000;

    // The xrandr executable found on this system, empty when none.
    static QString find_program();

    // The argument lists given to xrandr.
    static QStringList query_arguments();
    static QStringList enable_arguments(const QString &output, const QString &primary);
    static QStringList disable_arguments(const QString &output);

private:
    bool query(QByteArray *answer);

    QString program_;
};
