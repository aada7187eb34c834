#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QGraphicsView;
class QPushButton;
class QWidget;

// The negatoscope: the whole screen lit white to view a film.
class NegatoscopePage : public QObject
{
    Q_OBJECT

public:
    // The form's widgets of the negatoscope's own page.
    struct Widgets
    {
        QWidget *pageNegotoscope = nullptr;
        QGraphicsView *viewNegatoscopeWhiteImage = nullptr;
    };
    // What the light box takes from the window it fills.
    struct Window
    {
        // The window: the close button floats over its top right corner.
        QWidget *host = nullptr;
        // Sets the primary monitor's brightness; returns the brightness it
        // had before, or -1 when it cannot be read (then nothing changed).
        std::function<int(int)> set_monitor_brightness;
        // Notes whether the window was maximised and shows it full screen.
        std::function<void()> show_full_screen;
        // Shows the one widget alone in the window: pages and bars hidden.
        std::function<void(QWidget *)> show_alone;
        // Shows the camera page.
        std::function<void()> show_camera_page;
        // The camera view, the bars and the window as before the light box.
        std::function<void()> restore_window;
    };
    NegatoscopePage(const Widgets &widgets, Window window);

    QPushButton *negatoscope_close_button() const { return negatoscope_close; }
    // The white view over the whole screen at full brightness.
    void enter_negatoscope();
    // The white view back on its page, when it was spread over the screen.
    void return_negatoscope_view();
    // The brightness in force before the light box, when it must still be
    // given back.
    void restore_negatoscope_brightness();

public slots:
    void closeFullScreenNegatoscope();
    // The window shows the negatoscope's page (true) or another one.
    void set_page_shown(bool shown);

private:
    void customize_pageNegatoscope();
    void place_close_button();

    Widgets w;
    Window window;
    QPushButton *negatoscope_close = nullptr;
    // Brightness in force before the negatoscope raised it; set only while
    // it must still be given back.
    std::optional<int> saved_monitor_brightness;
};
