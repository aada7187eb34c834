#pragma once

#include <QString>

class FramelessWindowManager;
class QDialog;
class QWidget;

// The frame of the records dialogs: the content is not resizable and casts a
// shadow, the caption has the close button only. The manager is a child of
// the dialog.
FramelessWindowManager *make_dialog_frame(QDialog *dialog, QWidget *content, QWidget *caption,
                                          const QString &title);

// Shows the text in the program's toast; does nothing before the main window
// has made the toast.
void show_toast(const QString &text);
