#include "dialog_frame.h"

#include "frameless_window_manager.h"
#include "globals.h"
#include "pop_up_widget.h"

#include <QDialog>

FramelessWindowManager *make_dialog_frame(QDialog *dialog, QWidget *content, QWidget *caption,
                                          const QString &title)
{
    auto *frame = new FramelessWindowManager(dialog);
    frame->setContentWidget(content, false, true);
    frame->setCaptionWidget(caption, 1);
    frame->setWindowTitle(title);
    return frame;
}

void show_toast(const QString &text)
{
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
}
