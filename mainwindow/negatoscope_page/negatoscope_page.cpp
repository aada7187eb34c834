/*
 * Turns a page's white view into a full-screen light box and back again. Entering sets the monitor
 * brightness to 100 and moves the view into the full-screen container; the close button moves it
 * home, shows the camera page, then puts back the brightness and the window. The saved brightness
 * links the two: it is set when an entry gets a usable old value and cleared by the next close.
 */
#include "negatoscope_page.h"

#include "ui_mainwindow.h"

#include "common_helpers.h"
#include "connection_check.h"

#include <QGraphicsScene>
#include <QPushButton>

NegatoscopePage::NegatoscopePage(Ui::MainWindow *form, Window services)
    : QObject(services.host), ui(form), window(std::move(services))
{
    customize_pageNegatoscope();
}

void NegatoscopePage::customize_pageNegatoscope()
{
    auto *scene = new QGraphicsScene(ui->viewNegatoscopeWhiteImage);
    scene->setObjectName(QStringLiteral("sc"));
    ui->viewNegatoscopeWhiteImage->setScene(scene);

    negatoscope_close = new QPushButton(window.host);
    negatoscope_close->setObjectName(QStringLiteral("pushButton"));
    negatoscope_close->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgba(255, 255, 255,50); image: url(:icons/icons/buttons/close.png); "
        "border-radius: 25px; padding: 10px; }QPushButton:pressed { padding: 12px; } "));
    negatoscope_close->hide();
    // The page goes before the form: the pages' changes stop reaching it then.
    bool ok = bool(connect(ui->widgetPages, &QStackedWidget::currentChanged, this, [this](int index) {
        // Hidden first on a page change, so it stays up only when the new page has index 5.
        negatoscope_close->hide();
        if (index == 5)
            place_close_button();
    }));
    ok &= bool(connect(negatoscope_close, &QPushButton::clicked, this, [this] {
        negatoscope_close->hide();
        closeFullScreenNegatoscope();
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void NegatoscopePage::place_close_button()
{
    // No layout holds the button, so it is placed by hand: in a host 1920 wide it starts at 1850
    // and ends 20 short of the right edge.
    negatoscope_close->setGeometry(window.host->width() - 70, 20, 50, 50);
    negatoscope_close->show();
    negatoscope_close->raise();
}

void NegatoscopePage::enter_negatoscope()
{
    // A second entry without a close keeps the first value; otherwise the 100 set here would be
    // saved as the old one.
    if (!saved_monitor_brightness) {
        const int before = window.set_monitor_brightness(100);
        // A negative answer is not kept, and closing then leaves the brightness alone.
        if (before >= 0)
            saved_monitor_brightness = before;
    }
    ui->widgetPages->hide();
    ui->widgetTabbar->hide();
    ui->widgetSettings->hide();
    clear_layout(ui->widgetFullscreen->layout(), true);
    // The light box is the white view of the page, spread over the screen.
    ui->viewNegatoscopeWhiteImage->setStyleSheet(QStringLiteral("background-color: white; border: none;"));
    ui->widgetFullscreen->layout()->addWidget(ui->viewNegatoscopeWhiteImage);
    ui->widgetFullscreen->show();
    // Leaving the light box comes back to the state it was entered from.
    window.show_full_screen();
    place_close_button();
}

void NegatoscopePage::return_negatoscope_view()
{
    QLayout *full = ui->widgetFullscreen->layout();
    // The button also shows on the page itself; a close from there finds the view at home, where
    // indexOf() gives -1.
    if (full->indexOf(ui->viewNegatoscopeWhiteImage) < 0)
        return;
    full->removeWidget(ui->viewNegatoscopeWhiteImage);
    ui->pageNegotoscope->layout()->addWidget(ui->viewNegatoscopeWhiteImage);
}

void NegatoscopePage::restore_negatoscope_brightness()
{
    if (!saved_monitor_brightness)
        return;
    const int before = *saved_monitor_brightness;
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
