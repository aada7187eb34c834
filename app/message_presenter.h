#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>

// Texts the buttons of one box carry in place of the toolkit's own.
using MessageButtonLabels = QMap<QMessageBox::StandardButton, QString>;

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

    // A box whose buttons carry the given texts ("Да" on the Ok button...).
    // It goes through show(), so a presenter standing in for the boxes
    // answers it too; button_labels() gives it the texts meanwhile.
    QMessageBox::StandardButton show_labelled(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons,
                                              const MessageButtonLabels &labels,
                                              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    const MessageButtonLabels &button_labels() const { return labels_; }

    static MessagePresenter &instance();
    // Tests install their own; nullptr restores the real one. Not owned.
    static void set_instance(MessagePresenter *presenter);

private:
    MessageButtonLabels labels_;
};

// Shorthands for the common cases.
QMessageBox::StandardButton show_warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton show_information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton show_critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton ask_question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
