/*
 * Builds a separate panel window with a caption, a bar and an abort button, and passes progress on
 * to it. The maximum has to be set before the value, because the caption reads the total from the
 * bar. An abort click merely raises a flag, so the working loop must let events be processed and
 * ask getCancelState between steps.
 */
#include "save_delete_progress_widget.h"

#include "overlay_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

SaveDeleteProgressWidget::SaveDeleteProgressWidget(bool deleting_, QWidget *parent)
    : QWidget(parent)
    , deleting(deleting_)
{
    QWidget *body = nullptr;
    // Also sets body, the container in which the controls below are created.
    panel = make_overlay_panel(QSize(450, 130), &body);

    progress_bar = new QProgressBar(body);
    progress_bar->setFixedHeight(15);
    progress_bar->setTextVisible(false);
    progress_bar->setMinimum(0);
    progress_bar->setValue(0);
    progress_bar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid rgb(170, 170, 170); } "
        "QProgressBar::chunk { background-color: rgb(188, 107, 60); } "));

    label = new QLabel(deleting ? QStringLiteral("Удалено 0 изображений из 0...")
                                : QStringLiteral("Сохранено 0 изображений из 0..."),
                       body);
    label->setFixedHeight(30);
    QFont font(label->font().family(), 10);
    font.setItalic(true);
    label->setFont(font);

    abort_button = new QPushButton(tr("Прервать"), body);
    abort_button->setFixedSize(150, 30);
    abort_button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: rgb(188, 107, 60); font-size: 11pt; border-radius: 15px; }\t"
        "QPushButton:hover { background-color:  rgb(197, 120, 73); }"
        "QPushButton:pressed { background: qradialgradient(cx: 0.3, cy: -0.4, fx: 0.3, fy: -0.4, radius: 1.35, "
        "stop: 0 rgb(207, 143, 105), stop: 1  rgb(156, 90, 50)); }"));
    // Nothing is stopped or closed here; the flag stays up until the next show.
    connect(abort_button, &QPushButton::clicked, this, [this] { cancel_state = true; });

    auto *texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(label);
    texts->addWidget(progress_bar);

    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the free width and pushes the button to the right.
    buttons->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(abort_button);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    column->addLayout(texts);
    column->addLayout(buttons);
}

SaveDeleteProgressWidget::~SaveDeleteProgressWidget()
{
    // The panel was made without a parent being passed, so it is released here by hand.
    delete panel;
}

// QWidget::show is not virtual: a call through a QWidget pointer would show this empty object
// instead of the panel. The same holds for close.
void SaveDeleteProgressWidget::show()
{
    // Clears an abort left from an earlier run, which would otherwise end the new one at once. The
    // bar and caption keep their last state until the setters are called.
    cancel_state = false;
    open_overlay_panel(panel);
}

void SaveDeleteProgressWidget::close()
{
    close_overlay_panel(panel);
}

bool SaveDeleteProgressWidget::getCancelState() const
{
    return cancel_state;
}

void SaveDeleteProgressWidget::setProgressMaximum(int max)
{
    // A maximum of 0 makes Qt show a busy indicator. The caption keeps the old total until the
    // next setProgressValue.
    progress_bar->setMaximum(max);
}

void SaveDeleteProgressWidget::setProgressValue(int i)
{
    // Stored apart from the bar, which ignores values outside its range: with a maximum of 10, a
    // value of 12 leaves the bar as it was, while this field and the caption take 12.
    progress_value = i;
    progress_bar->setValue(i);
    label->setText((deleting ? QStringLiteral("Удалено ") : QStringLiteral("Сохранено ")) + QString::number(i)
                   + QStringLiteral(" изображений из ") + QString::number(progress_bar->maximum())
                   + QStringLiteral("..."));
}

int SaveDeleteProgressWidget::getProgressValue() const
{
    return progress_value;
}
