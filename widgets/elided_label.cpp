/*
 * Wraps the text into lines that fit the label and paints them. The layout is worked out again at
 * each paint, so setText() only stores the text and schedules a repaint.
 */
#include "elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFrameShape(QFrame::NoFrame);
}

void ElidedLabel::setText(const QString &text)
{
    label_text = text;
    update();
}

QVector<ElidedLabel::Line> ElidedLabel::visibleLines() const
{
    QVector<Line> lines;
    if (label_text.isEmpty())
        return lines;

    const QFontMetrics metrics(font());
    const int spacing = metrics.lineSpacing();
    int y = (height() - metrics.height()) / 2;

    QTextLayout layout(label_text, font());
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        // True when no further line fits below this one. With a spacing of 20, a height of 60 and
        // y at 20, 60 < 60 fails and the line is kept whole; at y = 40 it becomes the last.
        if (height() < y + 2 * spacing) {
            // The last line that fits takes the rest of the text, cut to the width.
            const QString rest = label_text.mid(line.textStart());
            lines.append({metrics.elidedText(rest, Qt::ElideRight, width()), y});
            break;
        }
        lines.append({label_text.mid(line.textStart(), line.textLength()), y});
        y += spacing;
    }
    layout.endLayout();
    return lines;
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // drawText() places the baseline, so the ascent is added to each line's top.
    const int ascent = painter.fontMetrics().ascent();
    for (const Line &line : visibleLines())
        painter.drawText(QPoint(0, line.top + ascent), line.text);
}
