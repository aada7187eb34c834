#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

class QPaintDevice;
class QPainter;

// A text laid out in lines into a column of the report page, drawn a page
// at a time: a text taller than what is left of the page goes on at the top
// of the next page, so nothing of it is ever cut off.
class ReportTextColumn
{
public:
    ReportTextColumn(const QString &text, const QFont &font, QPaintDevice *device, int x, int width, int align);

    int height() const { return total_height; }
    bool finished() const { return next_line >= layout.lineCount(); }

    // Draws the lines that still fit between top and bottom, starting at top;
    // returns where the last drawn line ends (top when none fitted). Without
    // a painter the lines are only measured off.
    int draw_page(QPainter *painter, int top, int bottom);

private:
    QTextLayout layout;
    int left;
    int total_height = 0;
    int next_line = 0;
};
