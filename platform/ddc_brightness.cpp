/*
 * Reads and sets a monitor's brightness by running ddcutil for feature 10, translating between the
 * monitor's raw scale and percent. A reading passes from the program's output through
 * parse_brief_reading() to read(), which also remembers the maximum. set_brightness() needs that
 * maximum, so it takes a reading first when none has succeeded yet. With an empty program path,
 * reads and writes fail without starting a process.
 */
#include "ddc_brightness.h"

#include "process_launcher.h"
#include "program_lookup.h"

#include <QList>

#include <algorithm>
#include <cmath>

DdcBrightness::DdcBrightness(const QString &program)
    : program_(program)
{
}

QString DdcBrightness::find_program()
{
    return find_system_program(QStringLiteral("ddcutil"));
}

bool DdcBrightness::is_supported() const
{
    return !program_.isEmpty();
}

std::optional<DdcBrightness::Reading> DdcBrightness::parse_brief_reading(const QByteArray &output)
{
    // "VCP 10 C <current> <maximum>" for a continuous feature; anything else
    // (an error text, "VCP 10 ERR", a non-continuous answer) is no reading.
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 5 || words[0] != "VCP" || words[1].toUpper() != "10" || words[2] != "C")
            continue;
        bool current_ok = false;
        bool maximum_ok = false;
        const int current = words[3].toInt(&current_ok);
        const int maximum = words[4].toInt(&maximum_ok);
        // A matching line with bad numbers ends the search; a maximum of zero would make
        // brightness() divide by zero.
        if (!current_ok || !maximum_ok || maximum <= 0 || current < 0)
            return std::nullopt;
        return Reading{std::min(current, maximum), maximum};
    }
    return std::nullopt;
}

std::optional<DdcBrightness::Reading> DdcBrightness::read()
{
    if (program_.isEmpty())
        return std::nullopt;
    QByteArray output;
    const int code = ProcessLauncher::instance().run(
        program_, {QStringLiteral("--brief"), QStringLiteral("getvcp"), QStringLiteral("10")}, timeout_ms, &output);
    if (code != 0)
        return std::nullopt;
    const std::optional<Reading> reading = parse_brief_reading(output);
    if (reading)
        last_maximum_ = reading->maximum;
    return reading;
}

std::optional<int> DdcBrightness::brightness()
{
    const std::optional<Reading> reading = read();
    if (!reading)
        return std::nullopt;
    // Current 30 of maximum 80 is 37.5 percent, returned as 38.
    return std::clamp(static_cast<int>(std::lround(reading->current * 100.0 / reading->maximum)), minimum, maximum);
}

bool DdcBrightness::set_brightness(int value)
{
    if (program_.isEmpty())
        return false;
    // Once a maximum is known it is reused, so a set starts one process instead of two.
    if (last_maximum_ <= 0 && !read())
        return false;
    const int percent = std::clamp(value, minimum, maximum);
    // 38 percent of a maximum of 80 is 30.4, so raw 30 is sent, which brightness() reads back as
    // 38.
    const long raw = std::lround(percent * static_cast<double>(last_maximum_) / 100.0);
    return ProcessLauncher::instance().run(program_,
                                           {QStringLiteral("setvcp"), QStringLiteral("10"), QString::number(raw)},
                                           timeout_ms)
           == 0;
}
