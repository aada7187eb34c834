#pragma once

#include <QMessageBox>
#include <QString>

// Every modal message box of the program goes through here, so tests can put
// a recorder in its place and never block on a dialog.
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;

    virtual QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                             const QString &text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static MessagePresenter &instance();
    // Tests install their own; nullptr restores the real one. Not owned.
    static void set_instance(MessagePresenter *presenter);
};

// Shorthands for the common cases.
QMessageBox::StandardButton show_warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton show_information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton show_critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton ask_question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
