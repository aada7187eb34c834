#pragma once

#include <QSize>

class QWidget;

// The frame shared by the modal progress and waiting overlays: a parentless,
// application-modal, frameless and translucent window of a fixed size holding
// one white "widgetInterface" body with a thin blue border and a soft shadow.
// The caller owns the returned window and lays its contents into *body.
QWidget *make_overlay_panel(const QSize &size, QWidget **body);

// Centres the panel over the window it stands for: the application's active
// window, else its largest visible window, else the primary screen. A window
// manager would otherwise put the parentless panel wherever it likes (top
// left, over the tabs).
void centre_overlay_panel(QWidget *panel);
