/*
 * Breaks a text into lines once, in the constructor, then draws them over as many draw_page calls
 * as needed; next_line carries the position between calls, until finished().
 */
#include "report_text_column.h"

#include <QPainter>
#include <QTextOption>
#include <QtMath>

// QTextLayout does not break lines at a newline character, so each one becomes a line separator
// first.
ReportTextColumn::ReportTextColumn(const QString &text, const QFont &font, QPaintDevice *device, int x, int width,
                                   int align)
    : layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font, device)
    , left(x)
{
    QTextOption option(Qt::Alignment(align) | Qt::AlignTop);
    // A word wider than the column is broken rather than running off it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    total_height = qCeil(y);
}

int ReportTextColumn::draw_page(QPainter *painter, int top, int bottom)
{
    int y = top;
    while (next_line < layout.lineCount()) {
        const QTextLine line = layout.lineAt(next_line);
        const int line_height = qCeil(line.height());
        // A line always goes on an empty page, however tall it is.
        if (y > 0 && y + line_height > bottom)
            break;
        // draw() adds the line's own position in the layout, so that is subtracted: a line at 300
        // drawn at y 0 gets the offset -300.
        if (painter)
            line.draw(painter, QPointF(left, y - line.y()));
        y += line_height;
        ++next_line;
    }
    return y;
}
