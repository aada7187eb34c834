#include "pop_up_widget.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

PopUpWidget::PopUpWidget(QWidget *parent)
    : QWidget(parent)
    , hide_timer(new QTimer())
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    animation.setTargetObject(this);
    animation.setPropertyName("popupOpacity");
    connect(&animation, &QPropertyAnimation::finished, this, &PopUpWidget::hide);

    label.setAlignment(Qt::AlignCenter);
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

void PopUpWidget::setPopupText(const QString &text)
{
    label.setText(text);
    adjustSize();
    emit text_set(text);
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

    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        const QRect area = screens.first()->availableGeometry();
        const int w = width();
        const int h = height();
        setGeometry(area.left() + area.width() - w - 36, area.top() + area.height() - h - 36, w, h);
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
