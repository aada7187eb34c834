#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One video output as "xrandr --query" lists it.
struct XrandrOutput
{
    QString name;          // e.g. "HDMI-1"
    bool connected = false;
    bool primary = false;
    bool active = false;   // shows a picture (has a geometry)
};

// The outputs of an "xrandr --query" answer, in listed order; screen lines,
// mode lines and properties are skipped.
QList<XrandrOutput> parse_xrandr_outputs(const QByteArray &query_output);

// The output that shows the desktop's main picture: the one marked primary,
// else the first connected active one, else the first connected one.
// Empty name when nothing is connected.
XrandrOutput primary_output(const QList<XrandrOutput> &outputs);

// The patient's screen: the first connected output other than the primary
// one. Empty name when there is none.
XrandrOutput second_output(const QList<XrandrOutput> &outputs);
