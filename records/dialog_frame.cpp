/*
 * Small helpers that give the records dialogs a common look and wording: frame, shadow, combo box
 * and tile delegates, the question before input is dropped, the toast and the creator line. They
 * keep no state of their own; what they create is handed to a Qt parent.
 */
#include "dialog_frame.h"

#include "frameless_window_manager.h"
#include "globals.h"
#include "message_presenter.h"
#include "pop_up_widget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QStyledItemDelegate>

FramelessWindowManager *make_dialog_frame(QDialog *dialog, QWidget *content, QWidget *caption,
                                          const QString &title)
{
    auto *frame = new FramelessWindowManager(dialog);
    frame->setContentWidget(content, false, true);
    frame->setCaptionWidget(caption, 1);
    frame->setWindowTitle(title);
    return frame;
}

bool may_drop_input(const QString &question)
{
    const QMessageBox::StandardButton answer = MessagePresenter::instance().show_labelled(
        nullptr, QMessageBox::Warning, QStringLiteral("Внимание"), question, QMessageBox::Ok | QMessageBox::No,
        {{QMessageBox::Ok, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Нет")}});
    // The agreeing button is Ok under the label "Да", so a comparison with Yes would not work
    // here.
    return answer != QMessageBox::No;
}

void show_toast(const QString &text)
{
    // popup_widget is shared by the whole program and may still be null; the text is then dropped,
    // not kept for later.
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
}

void add_strip_shadow(QWidget *strip)
{
    // The strip owns the effect, and setting another one replaces it. With no offset the blur
    // spreads evenly on all sides.
    auto *shadow = new QGraphicsDropShadowEffect(strip);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    strip->setGraphicsEffect(shadow);
}

void style_combo_items(QComboBox *combo)
{
    // The combo box is the delegate's parent, so the delegate is freed with it.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
}

HierarchicalListItemDelegate *make_media_tile_delegate(const QSize &icon_size, bool check_boxes, QObject *parent)
{
    auto *delegate = new HierarchicalListItemDelegate(parent);
    delegate->show_check_boxes = check_boxes;
    // An icon size of 200 x 100 gives a series tile of 190 x 95 and a picture tile of 152 x 76;
    // the second is taken from the rounded first, not from the icon size.
    delegate->top_item_size = QSize(qRound(icon_size.width() * 0.95), qRound(icon_size.height() * 0.95));
    delegate->child_item_size =
        QSize(qRound(delegate->top_item_size.width() * 0.8), qRound(delegate->top_item_size.height() * 0.8));
    delegate->top_margins = QSize(12, 12);
    delegate->child_margins = QSize(12, 12);
    return delegate;
}

QString creator_line(const QString &name, const QString &id, const QString &src)
{
    return QCoreApplication::translate("records", "Запись добавил: ") + name + QStringLiteral(", ID: ") + id +
           QStringLiteral(" SRC: ") + src + QLatin1Char(' ');
}

QString no_creator_line()
{
    return QCoreApplication::translate("records", "Запись добавил: - ");
}

QString unknown_creator_line()
{
    return QCoreApplication::translate("records", "Запись добавил: ? ");
}
