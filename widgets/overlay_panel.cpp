#include "overlay_panel.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>
#include <QWidget>

QWidget *make_overlay_panel(const QSize &size, QWidget **body)
{
    auto *panel = new QWidget();
    panel->setFixedSize(size);
    panel->setWindowModality(Qt::ApplicationModal);
    panel->setWindowFlags(Qt::FramelessWindowHint);
    panel->setAttribute(Qt::WA_TranslucentBackground);

    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(6, 6, 6, 6);

    auto *inner = new QWidget(panel);
    inner->setObjectName(QStringLiteral("widgetInterface"));
    inner->setStyleSheet(QStringLiteral(
        "#widgetInterface { background-color: white; border: 1px solid rgb(37, 72, 92); }"));
    auto *shadow = new QGraphicsDropShadowEffect(inner);
    shadow->setBlurRadius(6);
    shadow->setColor(QColor(148, 148, 148));
    shadow->setOffset(0, 0);
    inner->setGraphicsEffect(shadow);
    outer->addWidget(inner);

    *body = inner;
    return panel;
}
