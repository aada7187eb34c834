#include "pop_up_widget.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

PopUpWidget::PopUpWidget(QWidget *parent)
    : QWidget(parent)
    , hide_timer(new QTimer())
{
    // A window the window manager does not manage, like a tool tip: a
    // manager stacks the focused full-screen main window above every window
    // it manages, "always on top" or not, and the toast would be mapped and
    // never seen. A window it does not manage is put above all of them as it
    // is shown, and is never given the focus.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    animation.setTargetObject(this);
    animation.setPropertyName("popupOpacity");
    connect(&animation, &QPropertyAnimation::finished, this, &PopUpWidget::hide);

    label.setAlignment(Qt::AlignCenter);
    label.setWordWrap(true);
    label.setStyleSheet(QStringLiteral(
        "QLabel { color: white; margin-top: 6px;margin-bottom: 6px;margin-left: 10px;margin-right: 10px; font-size: 12pt } "));
    auto *layout = new QGridLayout(this);
    layout->addWidget(&label, 0, 0);
    setLayout(layout);

    hide_timer->setSingleShot(true);
    connect(hide_timer, &QTimer::timeout, this, &PopUpWidget::hideAnimation);
}

PopUpWidget::~PopUpWidget()
{
    // The timer has no parent so that it survives reparenting; free it here.
    delete hide_timer;
}

double PopUpWidget::getPopupOpacity() const
{
    return popupOpacity;
}

void PopUpWidget::setPopupOpacity(double opacity)
{
    popupOpacity = opacity;
    setWindowOpacity(opacity);
}

void PopUpWidget::setTimings(int fade_in, int stay, int fade_out)
{
    fade_in_ms = fade_in;
    stay_ms = stay;
    fade_out_ms = fade_out;
}

QRect PopUpWidget::available_area()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->availableGeometry();
}

int PopUpWidget::widest_text(const QRect &area) const
{
    // A third of the screen, never narrower than a short sentence, never
    // wider than the screen less the box round the text and its distance
    // from the corner.
    const int third = qMax(360, area.width() / 3);
    if (area.isEmpty())
        return third;
    const QMargins frame = layout()->contentsMargins();
    return qMax(1, qMin(third, area.width() - 2 * corner_gap - frame.left() - frame.right()));
}

void PopUpWidget::setPopupText(const QString &text)
{
    label.setText(text);
    fit_text();
    emit text_set(text);
}

void PopUpWidget::fit_text()
{
    // One line while it fits; a longer text wraps at the widest width and
    // grows downwards, so no part of it leaves the screen.
    ensurePolished();
    label.ensurePolished();
    label.setMinimumWidth(0);
    label.setMaximumWidth(QWIDGETSIZE_MAX);
    label.setWordWrap(false);
    const int one_line = label.sizeHint().width();
    label.setWordWrap(true);
    label.setFixedWidth(qMin(one_line, widest_text(available_area())));
    adjustSize();
}

void PopUpWidget::show()
{
    fade_in();
}

void PopUpWidget::show(const QString &text)
{
    // Fitted to the new text and placed like every other message, so a
    // longer text is never cut.
    setPopupText(text);
    fade_in();
}

void PopUpWidget::fade_in()
{
    setWindowOpacity(0.0);
    animation.stop();
    animation.setDuration(fade_in_ms);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);

    const QRect area = available_area();
    if (!area.isEmpty()) {
        const int w = qMin(width(), area.width());
        const int h = qMin(height(), area.height());
        const int left = qMax(area.left(), area.left() + area.width() - w - corner_gap);
        const int top = qMax(area.top(), area.top() + area.height() - h - corner_gap);
        setGeometry(left, top, w, h);
    }
    QWidget::show();
    animation.start();
    hide_timer->start(stay_ms);
}

void PopUpWidget::hideAnimation()
{
    hide_timer->stop();
    animation.stop();
    animation.setDuration(fade_out_ms);
    animation.setStartValue(1.0);
    animation.setEndValue(0.0);
    animation.start();
}

void PopUpWidget::hide()
{
    if (popupOpacity == 0.0)
        QWidget::hide();
}

void PopUpWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(QRect(5, 5, width() - 10, height() - 10), 10, 10, Qt::AbsoluteSize);
}
