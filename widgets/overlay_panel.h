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

// Shows the panel centred (centre_overlay_panel). A withdrawal still waiting
// for the window system (close_overlay_panel) is called off: the panel stays.
void open_overlay_panel(QWidget *panel);

// Hides the panel once the window system has shown it. A window manager that
// has not yet mapped a panel withdrawn in the same moment maps it all the
// same, wherever it places windows, and there it stays with nobody to close
// it (a waiting panel around a query of a few milliseconds); so a panel not
// yet on screen is hidden as soon as it is, or after two seconds at most.
void close_overlay_panel(QWidget *panel);
