/*
 * Replaces the field's text with the key combination just pressed. Key presses never reach
 * QLineEdit's own handling, so Backspace or an arrow key is recorded instead of editing the text.
 */
#include "shortcut_entry_edit.h"

#include <QKeyEvent>
#include <QKeySequence>

ShortcutEntryEdit::ShortcutEntryEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

QString ShortcutEntryEdit::combination_text(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return QString();
    default:
        break;
    }
    // A keypad key records as the plain key: shortcuts fall back to it anyway.
    const Qt::KeyboardModifiers kept =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Key code and modifier bits do not overlap, so they combine into one number. Ctrl with keypad
    // 5 loses its keypad bit and gives "Ctrl+5".
    return QKeySequence(int(kept) | key).toString(QKeySequence::PortableText);
}

void ShortcutEntryEdit::keyPressEvent(QKeyEvent *event)
{
    // Accepted even when nothing is recorded, so the key does not travel on to the parent widget.
    event->accept();
    const QString text = combination_text(event->key(), event->modifiers());
    if (!text.isEmpty())
        setText(text);
}
