#pragma once

#include "message_presenter.h"

#include <QList>

// Stands in for the message boxes in tests: records each message and answers
// with a preset button instead of blocking.
class RecordingPresenter : public MessagePresenter
{
public:
    struct Message
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        // The texts the box's buttons were given, if any.
        MessageButtonLabels labels;
    };

    RecordingPresenter() { MessagePresenter::set_instance(this); }
    // One put in its place stays: a fixture replacing its presenter must not
    // leave the real boxes behind it.
    ~RecordingPresenter() override
    {
        if (&MessagePresenter::instance() == this)
            MessagePresenter::set_instance(nullptr);
    }

    QMessageBox::StandardButton show(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        messages.append({icon, title, text, button_labels()});
        return answer;
    }

    QList<Message> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
