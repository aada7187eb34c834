#pragma once

#include <QMessageBox>
#include <QObject>

class database;
class QWidget;

// What the data layer reports, told as the moment allows: a box; a toast
// while the connection is away (nothing modal stands between the snapshot
// key and the camera); printed and kept for the next start while the window
// closes. Also the outage's two notices.
class DatabaseReports : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void connect_database(database *db);
    // From here on nothing opens a dialog: what must be said waits for the
    // next start.
    void begin_close() { closing = true; }
    bool is_closing() const { return closing; }
    void tell(QMessageBox::Icon icon, const QString &header, const QString &text);
    // Says what a closing run kept for this start, over the given window.
    static void tell_notes_of_last_run(QWidget *parent);

signals:
    // A short notice for the toast.
    void notice(const QString &text);

private:
    bool link_lost = false;
    bool closing = false;
};
