#include "message_presenter.h"

namespace {
MessagePresenter *installed = nullptr;
} // namespace

QMessageBox::StandardButton MessagePresenter::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessagePresenter &MessagePresenter::instance()
{
    static MessagePresenter real;
    return installed ? *installed : real;
}

void MessagePresenter::set_instance(MessagePresenter *presenter)
{
    installed = presenter;
}

QMessageBox::StandardButton show_warning(QWidget *parent, const QString &title, const QString &text)
{
    return MessagePresenter::instance().show(parent, QMessageBox::Warning, title, text);
}

QMessageBox::StandardButton show_information(QWidget *parent, const QString &title, const QString &text)
{
    return MessagePresenter::instance().show(parent, QMessageBox::Information, title, text);
}

QMessageBox::StandardButton show_critical(QWidget *parent, const QString &title, const QString &text)
{
    return MessagePresenter::instance().show(parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton ask_question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    return MessagePresenter::instance().show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}
