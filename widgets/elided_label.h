#pragma once

#include <QFrame>
#include <QVector>

// A label whose text wraps over as many lines as fit; the last visible line
// is cut at the right and ends in an ellipsis. A label one line high shows a
// single, vertically centred line.
class ElidedLabel : public QFrame
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return label_text; }

    // One line as it is painted: its text and the top of its line box.
    struct Line
    {
        QString text;
        int top = 0;
    };
    // The lines painted for the current text, size and font.
    QVector<Line> visibleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_text;
};
