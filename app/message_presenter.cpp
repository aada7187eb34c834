/*
 * Message boxes are shown through one replaceable presenter. The free functions ask instance() for
 * it and call the virtual show(), which blocks in the box's own event loop until a button is
 * chosen. Button texts do not travel as an argument: show_labelled() leaves them in labels_, and
 * show() picks them up from there.
 */
#include "message_presenter.h"

#include <QAbstractButton>
#include <utility>

namespace {
// Not owned, so whoever installs a presenter must reset this before destroying it; null selects
// the built-in one.
MessagePresenter *installed = nullptr;
} // namespace

QMessageBox::StandardButton MessagePresenter::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Taken, not read: a box opened from this one's event loop has its own.
    const MessageButtonLabels labels = std::exchange(labels_, MessageButtonLabels());
    // A label for a button that the box does not have is skipped, since button() then returns
    // null.
    for (auto label = labels.cbegin(); label != labels.cend(); ++label) {
        if (QAbstractButton *button = box.button(label.key()))
            button->setText(label.value());
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MessagePresenter::show_labelled(QWidget *parent, QMessageBox::Icon icon,
                                                            const QString &title, const QString &text,
                                                            QMessageBox::StandardButtons buttons,
                                                            const MessageButtonLabels &labels,
                                                            QMessageBox::StandardButton defaultButton)
{
    // The previous labels are put back after the call. This also clears the new ones when an
    // overriding show() only read them through button_labels(), so they cannot leak into the next
    // plain box.
    const MessageButtonLabels outer = std::exchange(labels_, labels);
    const QMessageBox::StandardButton answer = show(parent, icon, title, text, buttons, defaultButton);
    labels_ = outer;
    return answer;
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
