#pragma once

// What the benchmarks that drive the real window share: message boxes that
// answer at once, and a database whose administrator signs in with a
// password the benchmark knows.

#include "bench_database.h"
#include "message_presenter.h"

#include <QByteArray>
#include <cstdio>

namespace bench {

// Message boxes answer at once: nothing modal runs inside the measured road.
class quiet_presenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton show(QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
};

// Starts the data layer as the window would (creating and seeding the
// databases) and gives the administrator `password`.
inline bool prepare_admin_database(const char *program, const char *password)
{
    worker db;
    if (!start_worker(db, program))
        return false;
    const QByteArray statement =
        QByteArray("UPDATE doctors SET password = md5('") + password + "' || login) WHERE login = 'admin'";
    return db.sql(statement.constData());
}

} // namespace bench
