/*
 * Sends each message of the data layer to one of three outlets: a box, a short notice, or a note
 * kept for the next start. The connection signals of the database set link_lost, and tell weighs
 * it together with closing to pick the outlet. Kept notes come back through the static
 * tell_notes_of_last_run, which needs no object.
 */
#include "database_reports.h"

#include "connection_check.h"
#include "database.h"
#include "message_presenter.h"
#include "next_start_notes.h"

#include <QStringList>

void DatabaseReports::connect_database(database *db)
{
    bool ok = bool(connect(db, &database::connection_lost, this, [this] {
        link_lost = true;
        emit notice(tr("Соединение с базой данных потеряно. Снимки сохраняются на диск станции; подключение будет "
                       "восстановлено автоматически."));
    }));
    ok &= bool(connect(db, &database::connection_restored, this, [this] {
        link_lost = false;
        emit notice(tr("Соединение с базой данных восстановлено"));
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void DatabaseReports::tell(QMessageBox::Icon icon, const QString &header, const QString &text)
{
    // Tested before link_lost, so a message that comes while closing without a connection is kept,
    // not sent as a notice.
    if (closing) {
        next_start_notes::keep(header, text);
        return;
    }
    if (link_lost) {
        // The outage was told as it began: anything else is said without a box.
        emit notice(header + QStringLiteral(": ") + text);
        return;
    }
    switch (icon) {
    case QMessageBox::Critical:
        show_critical(nullptr, header, text);
        break;
    case QMessageBox::Warning:
        show_warning(nullptr, header, text);
        break;
    // Question and NoIcon also end up here.
    default:
        show_information(nullptr, header, text);
        break;
    }
}

void DatabaseReports::tell_notes_of_last_run(QWidget *parent)
{
    // One box for all of them: the last close may have had several things to say.
    const QList<next_start_note> notes = next_start_notes::take();
    if (notes.isEmpty())
        return;
    if (notes.size() == 1) {
        show_warning(parent, notes.first().title, notes.first().text);
        return;
    }
    // Two notes become two "title: text" paragraphs with a blank line between them.
    QStringList lines;
    for (const next_start_note &note : notes)
        lines << note.title + QStringLiteral(": ") + note.text;
    show_warning(parent, tr("При последнем закрытии программы"), lines.join(QStringLiteral("\n\n")));
}
