#include "xrandr_outputs.h"

#include <QRegularExpression>

QList<XrandrOutput> parse_xrandr_outputs(const QByteArray &query_output)
{
    // An output line starts at the first column:
    //   "HDMI-1 connected primary 1920x1080+0+0 (normal left ...) 527mm x 296mm"
    //   "DP-1 connected (normal left inverted right x axis y axis)"   (switched off)
    //   "VGA-1 disconnected (normal left inverted right x axis y axis)"
    // Mode and property lines are indented; the screen line starts "Screen ".
    static const QRegularExpression geometry(QStringLiteral("^\\d+x\\d+[+-]\\d+[+-]\\d+$"));
    QList<XrandrOutput> outputs;
    const QList<QByteArray> lines = query_output.split('\n');
    for (const QByteArray &raw : lines) {
        if (raw.isEmpty() || raw.at(0) == ' ' || raw.at(0) == '\t' || raw.startsWith("Screen "))
            continue;
        const QStringList words = QString::fromUtf8(raw).simplified().split(QLatin1Char(' '));
        if (words.size() < 2)
            continue;
        XrandrOutput output;
        output.name = words.at(0);
        const QString &state = words.at(1);
        if (state == QLatin1String("connected"))
            output.connected = true;
        else if (state != QLatin1String("disconnected") && state != QLatin1String("unknown"))
            continue;
        int next = 2;
        if (state == QLatin1String("unknown"))
            next = 3; // "unknown connection"
        if (next < words.size() && words.at(next) == QLatin1String("primary")) {
            output.primary = true;
            ++next;
        }
        output.active = next < words.size() && geometry.match(words.at(next)).hasMatch();
        outputs.append(output);
    }
    return outputs;
}

XrandrOutput primary_output(const QList<XrandrOutput> &outputs)
{
    for (const XrandrOutput &output : outputs)
        if (output.connected && output.primary)
            return output;
    for (const XrandrOutput &output : outputs)
        if (output.connected && output.active)
            return output;
    for (const XrandrOutput &output : outputs)
        if (output.connected)
            return output;
    return XrandrOutput();
}

XrandrOutput second_output(const QList<XrandrOutput> &outputs)
{
    const XrandrOutput primary = primary_output(outputs);
    if (primary.name.isEmpty())
        return XrandrOutput();
    for (const XrandrOutput &output : outputs)
        if (output.connected && output.name != primary.name)
            return output;
    return XrandrOutput();
}
