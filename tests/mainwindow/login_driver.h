#pragma once

#include "authorization.h"
#include "error_animated_combo_box.h"
#include "error_animated_line_edit.h"
#include "mainwindow.h"
#include "pg_window_setup.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

// Drives the modal login dialog from inside its own event loop, as a user
// would: waits until it is shown, then acts. Polls, so it also finds the
// dialog of a fallback after a silent login.
class LoginDriver : public QObject
{
public:
    // What to do with the shown dialog; return true when done with it.
    using Step = std::function<bool(authorization *dialog)>;

    void start(QList<Step> steps)
    {
        pending = std::move(steps);
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    static authorization *shown_dialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<authorization *>(w); d && d->isVisible())
                return d;
        }
        return nullptr;
    }

    static MainWindow *window_under_construction()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *m = qobject_cast<MainWindow *>(w))
                return m;
        }
        return nullptr;
    }

    static void type(authorization *dialog, const QString &login, const QString &password)
    {
        dialog->findChild<ErrorAnimatedComboBox *>(QStringLiteral("loginComboBox"))->setCurrentText(login);
        dialog->findChild<ErrorAnimatedLineEdit *>(QStringLiteral("editPassword"))->setText(password);
        dialog->findChild<QPushButton *>(QStringLiteral("buttonAuthorization"))->click();
    }

    // A step that types and presses the button.
    static Step sign_in(const QString &login, const QString &password)
    {
        return [login, password](authorization *dialog) {
            type(dialog, login, password);
            return true;
        };
    }

    int shown_count = 0;
    bool finished() const { return pending.isEmpty(); }

private:
    void poll()
    {
        authorization *dialog = shown_dialog();
        if (!dialog) {
            seen = false;
            return;
        }
        if (!seen) {
            seen = true;
            ++shown_count;
        }
        if (!pending.isEmpty() && button_ready(dialog) && pending.first()(dialog))
            pending.removeFirst();
        if (pending.isEmpty())
            timer.stop();
    }

    static bool button_ready(authorization *dialog)
    {
        return dialog->findChild<QPushButton *>(QStringLiteral("buttonAuthorization"))->isEnabled();
    }

    QList<Step> pending;
    QTimer timer;
    bool seen = false;
};

// A window on empty databases, built and signed in as the administrator
// through the login dialog.
// adjust_menu, when given, changes menu_settings.ini before the window reads it.
inline std::unique_ptr<MainWindow> open_window_as_admin(const std::function<void()> &adjust_menu = {})
{
    pg_window_setup::prepare_installation();
    pg_window_setup::write_menu(false);
    if (adjust_menu)
        adjust_menu();
    LoginDriver driver;
    driver.start({LoginDriver::sign_in(QStringLiteral("admin"), pg_window_setup::admin_password)});
    return std::make_unique<MainWindow>();
}
