#pragma once

#include <QHash>
#include <array>
#include <QString>
#include <QStringList>

#include <functional>

// What a page-independent key means on each page of the main window. A key
// names, per page, the page actions it runs in order; the pages register
// their actions under those names, so a key does exactly what the page's
// own button does. Pages 5 (negatoscope) and 6 (removable drive) take no
// keys.
class KeyDispatch
{
public:
    enum Key {
        zoom_in_left,
        zoom_out_left,
        zoom_in_right,
        zoom_out_right,
        zoom_in,
        zoom_out,
        green_filter_left,
        green_filter_right,
        green_filter,
        add,
        remove,
        update,
        search,
        inbounds,
        move_up,
        move_down,
        move_left,
        move_right,
    };
    static constexpr int page_count = 7;

    // The names of the page actions a key runs on a page, in order.
    static QStringList targets(Key key, int page);

    // A page's action under its name; a later registration replaces it.
    void set_action(const QString &name, std::function<void()> action);
    bool has_action(const QString &name) const { return actions.contains(name); }
    // Runs the key's actions of the page (those registered); how many ran.
    int dispatch(Key key, int page) const;
    // Runs one named action when registered.
    bool run(const QString &name) const;

private:
    QHash<QString, std::function<void()>> actions;
};
