#pragma once

#include <QFont>
#include <QObject>

class QHeaderView;

// Keeps every header text of a table whole when its column is narrower than
// the text: the text breaks onto further lines and the header grows to hold
// them, instead of being cut at both ends ("ата рождени"). A header whose
// texts all fit keeps the height its style gives it. Follows every change of
// a column's width, the user's drags included.
class HeaderTextWrap : public QObject
{
public:
    // section_font: the face the header's style sheet draws its sections in,
    // which the header widget's own font does not tell.
    HeaderTextWrap(QHeaderView *header, const QFont &section_font);

    // The height the header needs for its longest broken text; 0 while every
    // text fits on one line.
    int needed_height() const;

private:
    void refit();

    QHeaderView *header;
    QFont font;
};
