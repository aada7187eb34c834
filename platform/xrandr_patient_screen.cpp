/*
 * Switches the patient's screen by running xrandr. Both public calls start with a fresh query and
 * choose the output through second_output, so nothing about the outputs is remembered between
 * calls and a display plugged in later is found at the next one. A failed query counts the same as
 * having no second display.
 */
#include "xrandr_patient_screen.h"

#include "process_launcher.h"
#include "program_lookup.h"
#include "xrandr_outputs.h"

XrandrPatientScreen::XrandrPatientScreen(const QString &program)
    : program_(program)
{
}

QString XrandrPatientScreen::find_program()
{
    return find_system_program(QStringLiteral("xrandr"));
}

QStringList XrandrPatientScreen::query_arguments()
{
    return {QStringLiteral("--query")};
}

QStringList XrandrPatientScreen::enable_arguments(const QString &output, const QString &primary)
{
    QStringList arguments{QStringLiteral("--output"), output, QStringLiteral("--auto")};
    // --right-of needs a name after it, so without a primary output the option is left out
    // together with its value.
    if (!primary.isEmpty())
        arguments << QStringLiteral("--right-of") << primary;
    return arguments;
}

QStringList XrandrPatientScreen::disable_arguments(const QString &output)
{
    return {QStringLiteral("--output"), output, QStringLiteral("--off")};
}

bool XrandrPatientScreen::query(QByteArray *answer)
{
    if (program_.isEmpty())
        return false;
    return ProcessLauncher::instance().run(program_, query_arguments(), query_timeout_ms, answer) == 0;
}

bool XrandrPatientScreen::has_second_display()
{
    QByteArray answer;
    if (!query(&answer))
        return false;
    // Being connected is enough: an output that is switched off must still count, or it could not
    // be switched on again.
    return !second_output(parse_xrandr_outputs(answer)).name.isEmpty();
}

bool XrandrPatientScreen::set_enabled(bool on)
{
    QByteArray answer;
    if (!query(&answer))
        return false;
    const QList<XrandrOutput> outputs = parse_xrandr_outputs(answer);
    const XrandrOutput second = second_output(outputs);
    if (second.name.isEmpty())
        return false;
    // A mode change can take a second or two; it runs on its own so the
    // window stays responsive.
    const QStringList arguments =
        on ? enable_arguments(second.name, primary_output(outputs).name) : disable_arguments(second.name);
    // True says that the program was started, not that the mode has already changed.
    return ProcessLauncher::instance().start_detached(program_, arguments) != 0;
}
