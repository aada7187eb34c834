/*
 * Spreads the page's white view over the screen at brightness 100 and undoes that on leaving.
 * Entering saves the old brightness, shows the view alone and floats a close button over it. A
 * click on the button hides it, returns the view to its page, shows the camera page, then restores
 * the brightness and the window.
 */
#include "negatoscope_page.h"

#include "connection_check.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLayout>
#include <QPushButton>

NegatoscopePage::NegatoscopePage(const Widgets &widgets, Window services)
    : QObject(services.host), w(widgets), window(std::move(services))
{
    customize_pageNegatoscope();
}

void NegatoscopePage::customize_pageNegatoscope()
{
    auto *scene = new QGraphicsScene(w.viewNegatoscopeWhiteImage);
    scene->setObjectName(QStringLiteral("sc"));
    w.viewNegatoscopeWhiteImage->setScene(scene);

    negatoscope_close = new QPushButton(window.host);
    negatoscope_close->setObjectName(QStringLiteral("pushButton"));
    // The cross is white: on the white light box only a dark disc under it
    // lets the doctor find the way out.
    negatoscope_close->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgba(37, 72, 92, 200); image: url(:icons/icons/buttons/close.png); "
        "border-radius: 25px; padding: 10px; }QPushButton:pressed { padding: 12px; } "));
    negatoscope_close->hide();
    const bool ok = bool(connect(negatoscope_close, &QPushButton::clicked, this, [this] {
        negatoscope_close->hide();
        closeFullScreenNegatoscope();
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void NegatoscopePage::set_page_shown(bool shown)
{
    negatoscope_close->hide();
    if (shown)
        place_close_button();
}

void NegatoscopePage::place_close_button()
{
    // In a host 1920 wide the button spans 1850 to 1900, leaving 20 pixels on the right as at the
    // top.
    negatoscope_close->setGeometry(window.host->width() - 70, 20, 50, 50);
    negatoscope_close->show();
    negatoscope_close->raise();
}

void NegatoscopePage::enter_negatoscope()
{
    // A second entry without leaving would read 100 as the old brightness, so a value already
    // saved, say 40, is kept.
    if (!saved_monitor_brightness) {
        const int before = window.set_monitor_brightness(100);
        if (before >= 0)
            saved_monitor_brightness = before;
    }
    // The light box is the white view of the page, spread over the screen.
    w.viewNegatoscopeWhiteImage->setStyleSheet(QStringLiteral("background-color: white; border: none;"));
    window.show_alone(w.viewNegatoscopeWhiteImage);
    // Leaving the light box comes back to the state it was entered from.
    window.show_full_screen();
    // Comes after the switch to full screen because the button's place is worked out from the
    // host's width at the time of the call.
    place_close_button();
}

void NegatoscopePage::return_negatoscope_view()
{
    QWidget *const view = w.viewNegatoscopeWhiteImage;
    QWidget *const spread_over = view->parentWidget();
    // The view's parent is its own page when it was not spread or is already back, so a repeated
    // call changes nothing.
    if (spread_over == w.pageNegotoscope || !spread_over || !spread_over->layout())
        return;
    spread_over->layout()->removeWidget(view);
    w.pageNegotoscope->layout()->addWidget(view);
}

void NegatoscopePage::restore_negatoscope_brightness()
{
    if (!saved_monitor_brightness)
        return;
    const int before = *saved_monitor_brightness;
    // Emptied so that a repeated call does nothing and the next entry reads the brightness afresh.
    saved_monitor_brightness.reset();
    window.set_monitor_brightness(before);
}

void NegatoscopePage::closeFullScreenNegatoscope()
{
    return_negatoscope_view();
    window.show_camera_page();
    restore_negatoscope_brightness();
    window.restore_window();
}
