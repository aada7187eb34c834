/*
 * Puts one line of italic text into a shared overlay panel and remembers in a flag whether it was
 * asked to be open. The flag lets only a change of state through to the panel functions.
 */
#include "message_waiting_widget.h"

#include "overlay_panel.h"

#include <QLabel>
#include <QVBoxLayout>

MessageWaitingWidget::MessageWaitingWidget(QWidget *parent)
    : QWidget(parent)
{
    QWidget *body = nullptr;
    panel = make_overlay_panel(QSize(300, 80), &body);

    label = new QLabel(tr("подождите..."), body);
    QFont font(label->font().family(), 10);
    font.setItalic(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label);
}

MessageWaitingWidget::~MessageWaitingWidget()
{
    // The panel has no parent to delete it; the label goes with it.
    delete panel;
}

QString MessageWaitingWidget::text() const
{
    return label->text();
}

void MessageWaitingWidget::show()
{
    if (shown)
        return;
    shown = true;
    open_overlay_panel(panel);
}

void MessageWaitingWidget::show(const QString &text)
{
    // Replaced even while the panel is open, when show() does nothing more.
    label->setText(text);
    show();
}

void MessageWaitingWidget::close()
{
    if (!shown)
        return;
    shown = false;
    close_overlay_panel(panel);
}
