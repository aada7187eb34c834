// The patients, atlas, comparison and removable-drive pages of the signed-in
// main window on the suite's cluster: what the user sees and what reaches
// the worker, the mail to a patient through the real relay to an SMTP server
// on loopback, and removable volumes injected as temporary folders.

#include "add_act.h"
#include "add_atlas_record.h"
#include "add_description.h"
#include "bounded_picture_reader.h"
#include "add_patient.h"
#include "admin_window_fixture.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "patients_page.h"
#include "missing_tool.h"
#include "pg_window_setup.h"

#include "atlas_sort_filter_proxy_model.h"
#include "compare_images.h"
#include "filter_photo.h"
#include "data_folder.h"
#include "data_preview_item.h"
#include "drive_page.h"
#include "elided_label.h"
#include "fake_smtp_server.h"
#include "globals.h"
#include "hostile_pictures.h"
#include "image_viewer_pane.h"
#include "contrast_enhancement.h"
#include "photo_page.h"
#include "thumbnail_loader.h"
#include "thumbnails.h"
#include "wavelength_filter.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "mail_settings.h"
#include "patient_sort_filter_proxy_model.h"
#include "page_manager.h"
#include "patients_table_model.h"
#include "pop_up_widget.h"
#include "toast_log.h"
#include "post_client.h"
#include "relay_launchers.h"
#include "search_filter_button.h"
#include "slider_images.h"
#include "studies_table_model.h"
#include "ui_mainwindow.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QSlider>
#include <QToolButton>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <functional>
#include <memory>

namespace {

// Closes the modal dialog that a call is about to run, once it runs.
void close_next_modal()
{
    // The zero timer fires on the next turn of an event loop, which is the loop the modal dialog
    // runs for itself. So this has to be called just before the call that opens the dialog. It
    // fires once: if no modal is up at that moment nothing is closed, and a dialog opened later
    // stays open.
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// Listening on port 0 makes the system choose a port that nobody holds. The probe closes as it
// goes out of scope, so the number is free to bind but not reserved; callers use it at once.
quint16 free_loopback_port()
{
    // Bound to loopback, the same interface the caller's client and relay use, so the probe asks
    // about the right address.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Closes a dialog once it shows, whether the call runs it at once or an
// answer of the worker opens it later; what the dialog showed is read by
// the inspector before it closes.
class DialogCloser : public QObject
{
public:
    // Polls every 10 ms instead of hooking the dialog's opening. Timers also run inside a dialog's
    // own exec loop, so one closer serves both a call that blocks until the dialog ends and a
    // dialog shown later by a queued answer. Create it before the action that opens the dialog and
    // let it live until the dialog has closed.
    DialogCloser(QDialog *watched, std::function<void(QDialog *)> inspector = {})
        : dialog(watched), inspect(std::move(inspector))
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            // A dialog already destroyed and one not yet shown are treated alike: the tick does
            // nothing and the next one looks again.
            if (!dialog || !dialog->isVisible())
                return;
            // The flag is set before the inspector runs, so the inspector is called at most once
            // in the closer's life, however many ticks find the dialog visible.
            if (!shown) {
                shown = true;
                if (inspect)
                    inspect(dialog);
            }
            // Outside the first-time branch on purpose: a dialog that shows again while the closer
            // lives is rejected too, without a second inspection.
            dialog->reject();
        });
        timer.start();
    }

    // Read by the tests after the action. It stays true once set, so it answers whether the dialog
    // showed at some time, not whether it shows now.
    bool shown = false;

private:
    // The dialogs belong to the window, not to the closer; the guarded pointer turns null if one
    // is destroyed first.
    QPointer<QDialog> dialog;
    QTimer timer;
    std::function<void(QDialog *)> inspect;
};

// Finds the line edit by its object name. A missing one yields a marker such as "<no editSurname>"
// rather than an empty string, so a test that expects an empty field fails readably when the
// widget is gone.
QString line_text(QDialog *dialog, const char *name)
{
    auto *line = dialog->findChild<QLineEdit *>(QLatin1String(name));
    return line ? line->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Same marker rule as for line edits. The button's caption is how the tests tell a new record
// ("Добавить") from a stored one ("Сохранить").
QString button_text(QDialog *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    return button ? button->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Opens a view's context menu over a row, as a right click does, and
// triggers its entry of the given text; false when no such entry shows.
bool trigger_menu_entry(QAbstractItemView *view, const QModelIndex &index, const QString &text)
{
    // The signal carries viewport coordinates, which is what visualRect gives. The menu must still
    // be open when the emit returns, because the popup is looked up on the next line; a handler
    // that ran the menu in a blocking loop would never get there.
    emit view->customContextMenuRequested(view->visualRect(index).center());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            // The menu is closed before its action runs, since the action may open a dialog or a
            // question and a popup still open would hold the input. The action runs synchronously,
            // so its direct effects are in place when this function returns true.
            menu->close();
            action->trigger();
            return true;
        }
    }
    // An entry that was not found must not leave its menu behind: the next call would take the old
    // popup for its own.
    menu->close();
    return false;
}

// RGB32 has no transparency, so pixels read back later compare equal to the plain colour.
QImage filled(const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A media entry as the lists show it: every shown entry has its icon.
DataPreviewItem *media_entry(const QString &name, const QDateTime &when, int type, int serie)
{
    // The item has no owner until the caller appends it to a model or to a series entry; from then
    // on the model deletes it together with its row.
    auto *item = new DataPreviewItem(name, when, type, false);
    item->serie_id = serie;
    item->src = 0;
    item->setIcon(QIcon(QPixmap::fromImage(filled(Qt::gray, QSize(16, 16)))));
    return item;
}

} // namespace

class TestMainWindowPages : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    // Makes the seeded patient current and waits until the worker's answers have filled the page:
    // one study and seven pictures. Tests that count rows or signals afterwards rely on these
    // answers having arrived, otherwise a late one would change the counts under them.
    void choose_test_patient()
    {
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        // The index is taken from the filter model, the one the table shows; a row of the source
        // model would point at another patient once the list is sorted or filtered.
        ui()->tablePatients->setCurrentIndex(w->patients_page()->patients_filter()->index(test_patient_row(), 0));
        // The studies model may not exist yet while the answer is on its way, hence the null test
        // before the count.
        QTRY_VERIFY_WITH_TIMEOUT(w->patients_page()->acts_table() && w->patients_page()->acts_table()->rowCount() == 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().patient_media_model()->rowCount(), 7, 30000);
    }

    // Waits until no picture request is pending for the gallery view, the atlas page or either
    // comparison pane. A test calls it before it counts requests or scene items, so that an
    // earlier selection's answer cannot land in the middle of the check.
    void wait_idle()
    {
        for (database::TargetName target :
             {database::gallery_view, database::atlas_page, database::compare_first, database::compare_second})
            QTRY_VERIFY_WITH_TIMEOUT(!w->is_fetching(target), 30000);
    }

    // Counts the groups of the examples' ini file, one per atlas entry. This is the row count
    // expected of the atlas table, so the test needs no fixed number and follows the examples that
    // come with the program.
    int atlas_examples() const
    {
        QSettings examples(orvanta::program_file(QStringLiteral("atlas_examples/descriptions.ini")),
                           QSettings::IniFormat);
        return examples.childGroups().size();
    }

    // Two volumes kept as members because the lister installed on the drive page reads their paths
    // through the test object, and because the saving test goes on with the files the listing test
    // created.
    QTemporaryDir volume_a;
    QTemporaryDir volume_b;

private slots:
    // Signs in and waits for the seeded data before the first test. The counts seen here, a test
    // patient and seven recent pictures, are the baseline for later ones, such as 8 after one
    // picture is added.
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        // A skip in this slot skips the whole suite, not just the setup.
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        QVERIFY(volume_a.isValid() && volume_b.isValid());
        open_admin_window();
        QVERIFY(w->is_logged_in());
        // Later tests ask for visibility, resize tables and click on widgets, none of which works
        // on a window that was never shown.
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
    }

    void cleanupTestCase() { close_admin_window(); }

    // ---- patients page -------------------------------------------------------------------

    void patients_search_by_birth_date_uses_its_column()
    {
        // Menu entries and table columns are numbered apart: entry 4, the birth date, has to
        // select column 5, while entries 0 and 2 select the columns of the same number. Passing
        // the entry number straight through would search a wrong column for the birth date.
        SearchFilterButton *search = ui()->buttonMenuSearchPatient;
        QCOMPARE(search->filterMenu()->actions().size(), 5);
        QCOMPARE(search->filterMenu()->actions().at(4)->text(), QStringLiteral("Поиск по дате рождения"));
        search->setCurrentFilter(4);
        QCOMPARE(w->patients_page()->patients_filter()->filterIndex(), 5);
        search->setCurrentFilter(2);
        QCOMPARE(w->patients_page()->patients_filter()->filterIndex(), 2);
        search->setCurrentFilter(0);
        QCOMPARE(w->patients_page()->patients_filter()->filterIndex(), 0);

        // Typing empties what belonged to the chosen patient; the row that
        // survives the filter brings it back.
        choose_test_patient();
        ui()->editSearchPatient->setText(QStringLiteral("тестовый"));
        // Checked with no event loop in between, so the studies table and the add button have to
        // be reset within the text change itself, not by a later answer of the worker.
        QCOMPARE(ui()->tableActs->model(), nullptr);
        QVERIFY(!ui()->buttonAddAct->isEnabled());
        ui()->editSearchPatient->setText(QStringLiteral("нет такого пациента"));
        QCOMPARE(w->patients_page()->patients_filter()->rowCount(), 0);
        ui()->editSearchPatient->clear();
        QVERIFY(w->patients_page()->patients_filter()->rowCount() > 0);
    }

    void patient_and_study_strips()
    {
        // With the patient chosen and no study, the two strips must differ: seven pictures against
        // none. This is what shows that they filter separately.
        choose_test_patient();
        QListView *patient_list = w->patients_page()->patient_images_panel()->list_view();
        QListView *act_list = w->patients_page()->act_images_panel()->list_view();
        QCOMPARE(patient_list->model()->rowCount(), 7);
        // No study chosen yet: the study strip shows none of the pictures.
        QCOMPARE(act_list->model()->rowCount(), 0);
        // The study is the test patient's only one and all seven pictures belong to it. The count
        // is read at once, so the strip has to refilter as the current row changes.
        ui()->tableActs->setCurrentIndex(w->patients_page()->acts_table()->index(0, 0));
        QCOMPARE(act_list->model()->rowCount(), 7);
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: тестовый тестовый тестовый"));
        w->page_manager()->setCurrentPage(1);
        // Gives the page time to be laid out and painted before the picture of it is taken.
        QTest::qWait(300);
        screenshot(QStringLiteral("patients.png"));
    }

    void strip_series_double_click_previews_its_first_picture()
    {
        choose_test_patient();
        // A series of two pictures among the patient's.
        const QDateTime now = QDateTime::currentDateTime();
        // Built straight into the model instead of the database: a series entry with two pictures
        // under it, tied together by the series number 77.
        auto *root = media_entry(QStringLiteral("serie_x"), now, media_serie, 77);
        auto *first = media_entry(QStringLiteral("первый"), now, media_picture, 77);
        auto *second = media_entry(QStringLiteral("второй"), now, media_picture, 77);
        root->appendRow(first);
        root->appendRow(second);
        w->media_gallery().patient_media_model()->appendRow(root);
        // The rows went in behind the page's back, so the strip's proxy is told to filter and sort
        // anew before the series is looked for.
        w->patients_page()->patient_images()->invalidate();
        QListView *list = w->patients_page()->patient_images_panel()->list_view();
        QModelIndex root_index;
        // The strip sorts its entries, so the place of the added series is not known beforehand;
        // it is found by its text.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 0).data().toString() == QStringLiteral("serie_x"))
                root_index = list->model()->index(row, 0);
        }
        QSignalSpy previewed(w->patients_page(), &PatientsPage::show_preview_form);
        if (root_index.isValid()) {
            // The preview opens as a modal dialog inside the double click, so its closing has to
            // be arranged first.
            close_next_modal();
            emit list->doubleClicked(root_index);
        }
        // Compared before the row is removed, because the removal deletes the entries the signal's
        // argument points to. The count is tested first, so an empty spy is never asked for its
        // first signal.
        const bool first_shown = previewed.count() == 1 && previewed.first().at(0).value<DataPreviewItem *>() == first;
        // The removal comes before the verifications: a failed check returns from the test at once
        // and would otherwise leave the added series in the model the later tests count.
        w->media_gallery().patient_media_model()->removeRow(root->row());
        QVERIFY(root_index.isValid());
        QCOMPARE(previewed.count(), 1);
        QVERIFY(first_shown);
    }

    void escape_on_delete_questions_deletes_nothing()
    {
        choose_test_patient();
        ui()->tableActs->setCurrentIndex(w->patients_page()->acts_table()->index(0, 0));
        // The spies stand on the signals that ask for the deletion, so they show what would reach
        // the worker whatever the page does to its own tables.
        QSignalSpy patients(w->patients_page(), &PatientsPage::deleting_patient);
        QSignalSpy studies(w->patients_page(), &PatientsPage::deleting_act);
        // Escape is neither Yes nor No nor Cancel; the page has to take any answer but its agreed
        // one as a refusal.
        presenter->answer = QMessageBox::Escape;
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Удалить карту пациента")));
        QVERIFY(trigger_menu_entry(ui()->tableActs, ui()->tableActs->currentIndex(),
                                   QStringLiteral("Удалить исследование")));
        // Both questions must have been asked; without this count the zero deletions below could
        // also mean that the menu entries did nothing.
        QCOMPARE(presenter->messages.size(), 2);
        QCOMPARE(presenter->messages.at(0).title, QStringLiteral("Удаление пациента"));
        QCOMPARE(presenter->messages.at(1).title, QStringLiteral("Удаление исследования"));
        QCOMPARE(patients.count(), 0);
        QCOMPARE(studies.count(), 0);
        // No menu over an empty place.
        emit ui()->tablePatients->customContextMenuRequested(QPoint(5, ui()->tablePatients->viewport()->height() - 2));
        QVERIFY(!QApplication::activePopupWidget());
        // The answer is shared by the whole suite; Ok is the value the tests leave behind for one
        // another.
        presenter->answer = QMessageBox::Ok;
    }

    void mail_reaches_the_relay_with_the_chosen_files()
    {
        choose_test_patient();
        // The test patient gets an address.
        auto *patients = qobject_cast<PatientsTableModel *>(w->patients_page()->patients_filter()->sourceModel());
        // The table shows a filter model, while the record is changed in the table model beneath
        // it, so the source is fetched and its type checked.
        QVERIFY(patients);
        // The patient is found by its key, the pair 0 and 0, not by its position; the deletion
        // test at the end expects the same pair in its signal.
        const int row = patients->find_row(0, 0);
        // The whole record is copied, one field changed and the record put back under the same
        // key, so the other columns keep what they held. Column 9 holds the mail address.
        QVariantList record = patients->row_snapshot(row);
        record[9] = QStringLiteral("patient@example.org");
        QVERIFY(patients->replace_row(0, 0, record));
        // The row number found above belongs to the source model and is of no use here; the
        // filter's own row is looked up instead.
        ui()->tablePatients->setCurrentIndex(w->patients_page()->patients_filter()->index(test_patient_row(), 0));

        // The real relay, started the way the workstation starts it, mails
        // to an SMTP server on loopback.
        FakeSmtpServer::Options options;
        // One mechanism is offered, so the login that the session records below can only have gone
        // through PLAIN.
        options.mechanisms = QStringList{QStringLiteral("PLAIN")};
        FakeSmtpServer smtp(options, QSslCertificate(), QSslKey());
        QVERIFY(smtp.start());
        // Stored after the server has started, since its port is known only then. User and
        // password are the ones the server was set up with.
        QVERIFY(mailSettings::store(options.user, options.password, QStringLiteral("127.0.0.1"),
                                    QString::number(smtp.serverPort())));
        // The relay attaches files from the station's picture folder only.
        QVERIFY(QDir().mkpath(images_path));
        // The six X are replaced by a unique ending, and the folder is removed with its files when
        // the test ends, so the picture folder keeps its contents for the tests that count files
        // in it.
        QTemporaryDir files(images_path + QStringLiteral("/mail-XXXXXX"));
        QVERIFY(files.isValid());
        const QStringList attachments = {files.filePath(QStringLiteral("снимок.jpg")),
                                         files.filePath(QStringLiteral("протокол.pdf"))};
        for (const QString &path : attachments) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file's content names the file, so the two attachments can be told apart in the
            // received mail by their bytes alone.
            file.write("bytes of " + QFileInfo(path).fileName().toUtf8());
        }

        // Has to exist before the mail client is made, because the client starts the relay as it
        // is constructed and the launcher must catch that start.
        WatchingLauncher launcher;
        const QByteArray program_dir = qgetenv("ORVANTA_PROGRAM_DIR");
        // Points to the folder of the built programs just while the client is constructed, so the
        // relay is found there; the earlier value goes back directly after, before a check can end
        // the test.
        qputenv("ORVANTA_PROGRAM_DIR", qgetenv("ORVANTA_BIN_DIR"));
        w->replace_mail_client(new post_client(nullptr, free_loopback_port()));
        // A null value means the variable was not set at all, and it is then unset again; an empty
        // string put in its place would be a different environment.
        if (program_dir.isNull())
            qunsetenv("ORVANTA_PROGRAM_DIR");
        else
            qputenv("ORVANTA_PROGRAM_DIR", program_dir);
        QCOMPARE(launcher.children.size(), size_t(1));
        // Waits for the relay's own word that it takes orders. An order sent earlier could find
        // nobody listening.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.console(0).contains(QStringLiteral("приём заказов")), 20000);

        QString asked_folder;
        QStringList chosen = attachments;
        // The chooser captures by reference: the test steers later sends by changing the chosen
        // list, and reads back the folder the page proposed.
        w->patients_page()->set_file_chooser([&](QWidget *, const QString &, const QString &folder, const QString &) {
            asked_folder = folder;
            return chosen;
        });
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        // The dialog opens in the picture folder, the one place whose files the relay will attach.
        QCOMPARE(asked_folder, images_path);
        QTRY_COMPARE_WITH_TIMEOUT(smtp.completed_messages(), 1, 20000);
        {
            const FakeSmtpServer::Session &session = smtp.smtp_client_session();
            QVERIFY(session.auth_ok);
            QVERIFY(session.mail_from.contains(options.user.toUtf8()));
            QCOMPARE(session.recipients.size(), 1);
            QVERIFY(session.recipients.at(0).contains("patient@example.org"));
            // The contents are short so that their encoding stays on one line of the mail: "bytes
            // of снимок.jpg" is 25 bytes in UTF-8 and 36 characters in base64, the protocol's 29
            // bytes make 40. A MIME line holds up to 76, so no line break splits what is searched
            // for.
            QVERIFY(session.message.contains(QByteArray("bytes of снимок.jpg").toBase64()));
            QVERIFY(session.message.contains(QByteArray("bytes of протокол.pdf").toBase64()));
        }

        // A cancelled file dialog sends nothing.
        chosen.clear();
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        // Nothing signals that a mail was not sent, so a stray one is given time to arrive before
        // the count is taken.
        QTest::qWait(300);
        QCOMPARE(smtp.completed_messages(), 1);
        QVERIFY(presenter->messages.isEmpty());

        // A file from elsewhere is named to the doctor and nothing goes.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("чужой.pdf"));
        {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes of чужой.pdf");
        }
        // One permitted file and one from outside together: the whole mail has to be refused, not
        // sent with the permitted half.
        chosen = QStringList{attachments.first(), outside};
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        // Checked without waiting, so the refusal comes from the window itself within the menu
        // action.
        QCOMPARE(presenter->messages.size(), 1);
        QVERIFY(presenter->messages.first().text.contains(QDir::toNativeSeparators(outside)));
        QVERIFY(!presenter->messages.first().text.contains(QDir::toNativeSeparators(attachments.first())));
        presenter->messages.clear();

        // The relay gone: the user is told.
        chosen = QStringList{attachments.first()};
        // Ends the relay's process from outside while the window still holds its client, which is
        // how a crash of the relay looks from the window.
        QVERIFY(launcher.end(w->mail_client()->relay_pid(), 0));
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().title, QStringLiteral("Ошибка сервиса отправки почты"));
        // The next try finds the client gone and says so in the toast.
        const ToastLog toasts;
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QCOMPARE(toasts.count(QStringLiteral("Ошибка сервиса отправки почты")), 1);
        QCOMPARE(w->mail_client(), nullptr);
        // Still the one mail of the first send: the cancelled, the refused and both failed
        // attempts delivered nothing.
        QCOMPARE(smtp.completed_messages(), 1);
        // The chooser refers to variables of this test, so it is taken off the page before they
        // go.
        w->patients_page()->set_file_chooser({});
    }

    // ---- the record editors the pages open ---------------------------------------------

    void patients_page_opens_the_patient_editor()
    {
        choose_test_patient();
        QString surname;
        QString button;
        {
            // The closer has a scope of its own so that its timer is gone before the next one
            // starts to watch the same dialog.
            DialogCloser closer(w->patient_editor(), [&](QDialog *dialog) {
                surname = line_text(dialog, "editSurname");
                button = button_text(dialog, "buttonAddPatient");
            });
            QTest::mouseClick(ui()->buttonAddPatient, Qt::LeftButton);
            // The click returns only after the dialog has run and been closed, so the flag is
            // final here and needs no wait.
            QVERIFY(closer.shown);
        }
        // A new card starts empty. A missing field would have given the "<no editSurname>" marker
        // and failed.
        QCOMPARE(surname, QString());
        QCOMPARE(button, QStringLiteral("Добавить"));

        // The card of the chosen patient, also through the table's menu.
        for (const bool by_menu : {false, true}) {
            // Both ways of opening must show the same stored card. The texts survive from one pass
            // to the next, so it is the fresh closer's flag that proves they were read in this
            // pass.
            DialogCloser closer(w->patient_editor(), [&](QDialog *dialog) {
                surname = line_text(dialog, "editSurname");
                button = button_text(dialog, "buttonAddPatient");
            });
            if (by_menu)
                QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                           QStringLiteral("Открыть карту пациента")));
            else
                emit ui()->tablePatients->doubleClicked(ui()->tablePatients->currentIndex());
            QVERIFY(closer.shown);
            QCOMPARE(surname, QStringLiteral("тестовый"));
            QCOMPARE(button, QStringLiteral("Сохранить"));
        }
    }

    void patients_page_opens_the_study_window()
    {
        choose_test_patient();
        add_act *study = w->study_window();
        QString button;
        {
            // A new study has nothing to be read first, so its window opens within the click and a
            // closer can deal with it at once.
            DialogCloser closer(study, [&](QDialog *dialog) { button = button_text(dialog, "buttonAddAct"); });
            QTest::mouseClick(ui()->buttonAddAct, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        QCOMPARE(button, QStringLiteral("Добавить"));

        // A stored study: the window shows itself with the study's pictures
        // once the worker has read it.
        ui()->tableActs->setCurrentIndex(w->patients_page()->acts_table()->index(0, 0));
        emit ui()->tableActs->doubleClicked(ui()->tableActs->currentIndex());
        // A stored study opens with the worker's answer, after the double click has returned, so
        // the window is waited for, read while it stands open and then closed by hand.
        QTRY_VERIFY_WITH_TIMEOUT(study->isVisible(), 30000);
        QCOMPARE(button_text(study, "buttonAddAct"), QStringLiteral("Сохранить"));
        QCOMPARE(study->study_media()->rowCount(), 7);
        study->close();
        QTRY_VERIFY(!study->isVisible());
    }

    void atlas_page_opens_the_atlas_editor()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() >= 1,
                                 30000);
        add_atlas_record *editor = w->atlas_record_editor();
        choose_test_patient();

        // No study chosen: a new entry, whose study source asks for one.
        ui()->tableActs->setCurrentIndex(QModelIndex());
        // Filled anew by the look function at every opening. The study source either shows a
        // message or a tree of pictures: a hidden message gives an empty text and a hidden tree
        // gives -1, which keeps "no tree" apart from an empty one.
        QString message;
        QString diagnosis;
        QString button;
        int study_pictures = -1;
        const auto look = [&](QDialog *dialog) {
            diagnosis = line_text(dialog, "editDiagnosis");
            button = button_text(dialog, "buttonAddRecord");
            // The cast holds because this function is given only to closers that watch the atlas
            // editor. The call picks the study as the source of pictures, which fills the tree or
            // brings up the request for a study.
            static_cast<add_atlas_record *>(dialog)->on_action_addImageFromAct_triggered();
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMessage"));
            auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeGalleryMedia"));
            // Asks for the label's own hidden flag rather than its visibility, which would also
            // depend on the widgets around it.
            message = label && !label->isHidden() ? label->text() : QString();
            study_pictures = tree && tree->model() && !tree->isHidden() ? tree->model()->rowCount() : -1;
        };
        {
            DialogCloser closer(editor, look);
            QTest::mouseClick(ui()->buttonAddDiagnosis, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        QCOMPARE(button, QStringLiteral("Добавить"));
        QCOMPARE(diagnosis, QString());
        QCOMPARE(message, QStringLiteral("Укажите исследование на вкладке \"Пациенты\""));

        // The chosen study's pictures go with a new entry.
        ui()->tableActs->setCurrentIndex(w->patients_page()->acts_table()->index(0, 0));
        {
            DialogCloser closer(editor, look);
            QTest::mouseClick(ui()->buttonAddDiagnosis, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        // With a study chosen the same step leaves no message and lists the study's seven
        // pictures, the opposite of the case before.
        QCOMPARE(message, QString());
        QCOMPARE(study_pictures, 7);

        // An entry of the table opens once the worker has read it.
        w->page_manager()->setCurrentPage(3);
        ui()->tableAtlas->setCurrentIndex(w->atlas_page()->atlas_filter()->index(0, 0));
        // Column 3 of the atlas table is the dinosis's name, which the editor has to show in its
        // field.
        const QString name = w->atlas_page()->atlas_filter()->index(0, 3).data().toString();
        {
            DialogCloser closer(editor, look);
            emit ui()->tableAtlas->doubleClicked(ui()->tableAtlas->currentIndex());
            // Waited for, unlike the two clicks above: the entry is read by the worker first, and
            // the editor opens with its answer.
            QTRY_VERIFY_WITH_TIMEOUT(closer.shown, 30000);
        }
        QCOMPARE(diagnosis, name);
        QCOMPARE(button, QStringLiteral("Сохранить"));
        QCOMPARE(study_pictures, 7);

        // A diagnosis the data layer finds missing from the atlas: offered after
        // a Да, with no study.
        presenter->messages.clear();
        presenter->answer = QMessageBox::No;
        {
            DialogCloser closer(editor, look);
            // The signal is emitted from the window's own thread instead of the worker's, and the
            // second emit below is checked without a wait, so the question and the editor have to
            // run within the emit.
            emit w->database_worker()->diagnosis_not_in_atlas(QStringLiteral("Неведомый диагноз"));
            // Long enough for about five ticks of the closer, so an editor opened in spite of the
            // No would have been noticed.
            QTest::qWait(50);
            QVERIFY(!closer.shown);
        }
        presenter->answer = QMessageBox::Yes;
        {
            DialogCloser closer(editor, look);
            emit w->database_worker()->diagnosis_not_in_atlas(QStringLiteral("Неведомый диагноз"));
            QVERIFY(closer.shown);
        }
        presenter->answer = QMessageBox::Ok;
        // One question for each emit; the refused one opened no editor, the accepted one did.
        QCOMPARE(presenter->messages.size(), 2);
        QCOMPARE(presenter->messages.at(0).title, QStringLiteral("Неизвестный диагноз"));
        QCOMPARE(diagnosis, QStringLiteral("Неведомый диагноз"));
        QCOMPARE(button, QStringLiteral("Добавить"));
        // The editor asks for a study here although one was chosen in the patients' table earlier
        // in this test: a diagnosis offered this way is not tied to that choice.
        QCOMPARE(message, QStringLiteral("Укажите исследование на вкладке \"Пациенты\""));
    }

    // ---- comparison lists ----------------------------------------------------------------

    void comparison_lists_sources_and_steps()
    {
        // Requests left by earlier tests are let finish, or their pictures could land in the panes
        // whose scenes are checked for being empty.
        wait_idle();
        w->page_manager()->setCurrentPage(4);
        QTRY_COMPARE(ui()->widgetPages->currentIndex(), 4);
        // Nobody chosen: the patient button asks for a patient.
        ui()->tablePatients->setCurrentIndex(QModelIndex());
        QTest::mouseClick(ui()->buttonActImagesToCmp1, Qt::LeftButton);
        QCOMPARE(ui()->labelCmpImage1Message->text(), QStringLiteral("Укажите пациента на вкладке \"Пациенты\""));
        QVERIFY(ui()->listCmpImages1->isHidden());
        QCOMPARE(ui()->labelCmpImage1Patient->text(), QStringLiteral("Пациент: "));
        QVERIFY(ui()->viewCmpImage1->scene()->items().isEmpty());

        // Gallery: the newest picture current and fetched into the pane.
        QTest::mouseClick(ui()->buttonGalleryImagesToCmp1, Qt::LeftButton);
        QVERIFY(!ui()->listCmpImages1->isHidden());
        QCOMPARE(ui()->listCmpImages1->model()->rowCount(), 7);
        // The list runs from oldest to newest, so with seven entries the newest is row 6.
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 6);
        wait_idle();
        // The list is filled at once, but its picture comes from the worker; one item in the scene
        // means it has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewCmpImage1->scene()->items().size(), 1, 30000);

        // Previous and next, held at the ends.
        QTest::mouseClick(ui()->buttonCmpImage1GoRight, Qt::LeftButton);
        // Row 6 is the last, so the step to the right stays put; the step to the left then gives
        // 5.
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 6);
        QTest::mouseClick(ui()->buttonCmpImage1GoLeft, Qt::LeftButton);
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 5);
        ui()->listCmpImages1->setCurrentIndex(ui()->listCmpImages1->model()->index(0, 0));
        // Making a row current asks for its picture; that request is finished before the next step
        // is tried at the other end.
        wait_idle();
        QTest::mouseClick(ui()->buttonCmpImage1GoLeft, Qt::LeftButton);
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 0);

        // The chosen patient's pictures.
        choose_test_patient();
        wait_idle();
        // Kept to be compared as a pointer with the value after the comparison pane has loaded a
        // picture.
        DataPreviewItem *photo_page_item = w->media_gallery().current_item;
        QTest::mouseClick(ui()->buttonActImagesToCmp2, Qt::LeftButton);
        QVERIFY(ui()->labelCmpImage2Message->isHidden());
        QCOMPARE(ui()->listCmpImages2->model()->rowCount(), 7);
        QCOMPARE(ui()->labelCmpImage2Patient->text(), QStringLiteral("Пациент: тестовый тестовый тестовый"));
        wait_idle();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewCmpImage2->scene()->items().size(), 1, 30000);
        // The patient's picture compared is not taken for the photo page's own.
        QCOMPARE(w->media_gallery().current_item, photo_page_item);
        screenshot(QStringLiteral("comparison.png"));
        // Leaves both panes on the gallery's list, so later changes to the patient's pictures do
        // not reach them.
        QTest::mouseClick(ui()->buttonGalleryImagesToCmp2, Qt::LeftButton);
        wait_idle();
    }

    void expanding_a_series_keeps_the_pane()
    {
        wait_idle();
        w->page_manager()->setCurrentPage(4);
        // A year ahead of everything stored, so the added series sorts last: row 7 after the seven
        // seeded entries.
        const QDateTime later = QDateTime::currentDateTime().addYears(1);
        auto *root = media_entry(QStringLiteral("serie_y"), later, media_serie, 88);
        auto *child = media_entry(QStringLiteral("внутри"), later, media_picture, 88);
        root->appendRow(child);
        w->media_gallery().recent_media_model()->appendRow(root);
        // The pane's list is loaded again to take in the row added straight to the model.
        w->comparison_page()->load_galleryImages_to_cmp1();
        auto *model = ui()->listCmpImages1->model();
        QCOMPARE(model->rowCount(), 8);
        const QModelIndex series = model->index(7, 0);
        QCOMPARE(series.data().toString(), QStringLiteral("serie_y"));
        ui()->listCmpImages1->setCurrentIndex(series);
        // Choosing the series row asks for a picture of its own. That request has to be over
        // before the spies are set, so that what they count comes from the double click alone.
        wait_idle();
        QSignalSpy asked(w.get(), &MainWindow::getting_img);
        QSignalSpy asked_series(w.get(), &MainWindow::getting_combined_serie_img);
        emit ui()->listCmpImages1->doubleClicked(series);
        // From 8 rows to 9: the opened series shows its single picture as a row of the same flat
        // list, and the second double click takes it back to 8.
        QCOMPARE(model->rowCount(), 9); // its picture follows it
        // Opening a series must not ask for a picture, single or combined, since the current entry
        // and so the pane stay the same.
        QCOMPARE(asked.count() + asked_series.count(), 0);
        QCOMPARE(ui()->listCmpImages1->currentIndex().data().toString(), QStringLiteral("serie_y"));
        // The index is fetched again from the list: the one taken before the rows were inserted
        // may no longer be used after the model has changed.
        emit ui()->listCmpImages1->doubleClicked(ui()->listCmpImages1->currentIndex());
        QCOMPARE(model->rowCount(), 8);
        // Removing the row deletes the series with its picture; the pane's list is then reloaded
        // so that it holds seeded entries alone for the next test.
        w->media_gallery().recent_media_model()->removeRow(root->row());
        w->comparison_page()->load_galleryImages_to_cmp1();
        wait_idle();
    }

    // ---- atlas page -------------------------------------------------------------------------

    void atlas_fill_reports_the_change_and_picks_the_second_row()
    {
        const int seeded = atlas_examples();
        // The test stores a size three below the real one, which has to stay at zero or above.
        if (seeded < 3)
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("too few atlas examples beside the program"));
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() == seeded,
                                 30000);
        // The message is worked out from the size remembered in the settings against the rows now
        // read. With 10 examples, a remembered 7 gives 3 added, and the 12 stored further down
        // gives 2 deleted, though the atlas itself never changes.
        set_settings_value(QStringLiteral("atlas_size"), seeded - 3, QStringLiteral("db_settings"));
        const ToastLog toasts;
        // Called by name through the meta-object. The direct connection runs it at once on this
        // thread; the rows still come later, from the worker.
        QMetaObject::invokeMethod(w->atlas_page(), "update_tableAtlas", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() == seeded,
                                 30000);
        QTRY_COMPARE(toasts.count(QStringLiteral("Бд атласа обновлено. Добавлено 3 записей.")), 1);
        // The new size is written back, so the next fill has nothing to report unless the atlas
        // changes again.
        QCOMPARE(settings_value(QStringLiteral("atlas_size"), -1, QStringLiteral("db_settings")).toInt(), seeded);
        QCOMPARE(ui()->tableAtlas->currentIndex().row(), 1);
        set_settings_value(QStringLiteral("atlas_size"), seeded + 2, QStringLiteral("db_settings"));
        QMetaObject::invokeMethod(w->atlas_page(), "update_tableAtlas", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() == seeded,
                                 30000);
        QTRY_COMPARE(toasts.count(QStringLiteral("Бд атласа обновлено. Удалено 2 записей.")), 1);
        // The second row is chosen after a fill, so the name beside the picture has to be that
        // row's, and it appears with the answer of the worker.
        const QString name = w->atlas_page()->atlas_filter()->index(1, 3).data().toString();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->labelDiagnosisImageName->text(), name, 30000);
        QVERIFY(ui()->tableAtlas->isColumnHidden(4));
        QVERIFY(!ui()->tableAtlas->isColumnHidden(5));

        // Filled before the page has its size, the table keeps its diagnosis
        // column at half its width as it grows; a width the doctor set stays.
        QTableView *table = ui()->tableAtlas;
        w->page_manager()->setCurrentPage(3);
        QTRY_VERIFY(table->isVisible());
        // 240 pixels wider, so a column kept at half the width has to grow by about 120; a column
        // that kept its old width fails the next check.
        table->resize(table->width() + 240, table->height());
        QTRY_COMPARE(table->columnWidth(3), table->width() / 2);
        // A width set from outside ends the automatic halving: after the table shrinks the column
        // is still 77, far from half of what remains.
        table->setColumnWidth(3, 77);
        table->resize(table->width() - 100, table->height());
        QCOMPARE(table->columnWidth(3), 77);
    }

    void atlas_search_over_four_columns()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() >= 2,
                                 30000);
        AtlasSortFilterProxyModel *atlas = w->atlas_page()->atlas_filter();
        const int all = atlas->rowCount();
        const QString last_name = atlas->index(all - 1, 3).data().toString();
        // A piece of the last row's diagnosis, in other letter case.
        const QString piece = last_name.mid(1, 4).toUpper();
        ui()->editSearchDiagnosis->setText(piece);
        QVERIFY(atlas->rowCount() >= 1);
        // The piece may also occur in other rows, so the number of hits is left open; what is
        // checked is that no row is shown without the piece in one of the four columns.
        for (int row = 0; row < atlas->rowCount(); ++row) {
            bool found = false;
            for (int column : {0, 1, 2, 3})
                found |= atlas->index(row, column).data().toString().toLower().contains(piece.toLower());
            QVERIFY(found);
        }
        QCOMPARE(ui()->tableAtlas->currentIndex().row(), 0);
        // With no row left there is no current entry, and both the name and the picture of the
        // last one have to go rather than stay from an entry no longer listed.
        ui()->editSearchDiagnosis->setText(QStringLiteral("никакого такого диагноза"));
        QCOMPARE(atlas->rowCount(), 0);
        QCOMPARE(ui()->labelDiagnosisImageName->text(), QString());
        QVERIFY(ui()->viewDiagnosisImage->scene()->items().isEmpty());
        ui()->editSearchDiagnosis->clear();
        QCOMPARE(atlas->rowCount(), all);
    }

    void atlas_compare_opens_the_overlay_with_both_pictures()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() >= 1,
                                 30000);
        ui()->tableAtlas->setCurrentIndex(w->atlas_page()->atlas_filter()->index(0, 0));
        // The overlay takes its first picture from this scene, so the test waits until the entry's
        // picture is in it.
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewDiagnosisImage->scene()->items().size(), 1, 30000);
        QGraphicsScene *other = ui()->viewAtlasCmpImage->scene();
        // An empty comparison pane: nothing opens.
        other->clear();
        QTest::mouseClick(ui()->buttonCompareImages, Qt::LeftButton);
        // No closing of a modal was arranged for this click, so an overlay opened for a single
        // picture would hold the test here.
        QVERIFY(!w->overlay_dialog()->picture(1));
        const QImage picture = filled(Qt::green, QSize(30, 20));
        other->addPixmap(QPixmap::fromImage(picture));
        // Set by hand because a scene's own rectangle grows with its items and does not shrink
        // back when they are cleared.
        other->setSceneRect(0, 0, 30, 20);
        close_next_modal();
        QTest::mouseClick(ui()->buttonCompareImages, Qt::LeftButton);
        QGraphicsPixmapItem *first = w->overlay_dialog()->picture(1);
        QGraphicsPixmapItem *second = w->overlay_dialog()->picture(2);
        QVERIFY(first && second);
        const QRectF diagnosis = ui()->viewDiagnosisImage->scene()->sceneRect();
        // The narrower picture is scaled to the width of the wider. A diagnosis 640 wide brings
        // both to 640, one only 20 wide brings both to the 30 of the green picture.
        const int wider = qMax(int(diagnosis.width()), 30);
        QCOMPARE(first->pixmap().width(), wider);
        QCOMPARE(second->pixmap().width(), wider);
        // The colour proves that the second place holds the comparison pane's picture and not the
        // diagnosis twice.
        QCOMPARE(second->pixmap().toImage().pixelColor(wider / 2, 1), QColor(Qt::green));
        w->page_manager()->setCurrentPage(3);
        QTest::qWait(300);
        screenshot(QStringLiteral("atlas.png"));
    }

    // ---- removable-drive page ---------------------------------------------------------------

    void drive_page_lists_injected_volumes()
    {
        // The six names that must be listed. Real pictures are written, in the format the ending
        // promises: the third character of "e.bmp" is a "b", which selects BMP, and the others
        // become JPEG.
        for (const QString name : {"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.bmp", "f.BMP"})
            QVERIFY(filled(Qt::red, QSize(60, 40)).save(volume_b.filePath(name), name[2] == 'b' || name[2] == 'B' ? "BMP" : "JPG"));
        // From here on what must not be listed: an ending in mixed case, other endings, a folder
        // named like a picture, a picture one folder down and a link to a listed picture.
        for (const QString name : {"g.Jpg", "h.png", "notes.txt"})
            QVERIFY(filled(Qt::red, QSize(8, 8)).save(volume_b.filePath(name), "PNG"));
        QVERIFY(QDir(volume_b.path()).mkdir(QStringLiteral("folder.jpg")));
        QVERIFY(QDir(volume_b.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(filled(Qt::red, QSize(8, 8)).save(volume_b.filePath(QStringLiteral("sub/i.jpg")), "JPG"));
        QVERIFY(QFile::link(volume_b.filePath(QStringLiteral("a.jpg")), volume_b.filePath(QStringLiteral("link.jpg"))));

        // The page asks this function for volumes instead of the system. It reads the members at
        // each call, which is why they outlive the single tests.
        w->drive_page()->set_volume_lister([this] {
            return QList<DrivePage::drive_volume>{{volume_a.path(), 62914560000LL}, {volume_b.path(), 4LL << 30}};
        });
        emit w->usbDrivePlugUnplug();
        QCOMPARE(ui()->comboBoxUsbDrives->count(), 2);
        // The size is cut down to whole units of 2^30 bytes, not rounded: 62914560000 bytes are
        // 58.59 of them and show as 58.
        QCOMPARE(ui()->comboBoxUsbDrives->itemText(0), volume_a.path() + QStringLiteral(" 58 Gb"));
        QCOMPARE(ui()->comboBoxUsbDrives->itemText(1), volume_b.path() + QStringLiteral(" 4 Gb"));
        // After the plug signal the last volume of the list is the current one; the checks below
        // are about its files.
        QCOMPARE(ui()->comboBoxUsbDrives->currentIndex(), 1);
        QStringList listed;
        for (int row = 0; row < w->drive_page()->usb_images()->rowCount(); ++row)
            listed << w->drive_page()->usb_images()->item(row)->text();
        // The order of the listing is not what is tested here, so it is sorted before the
        // comparison.
        listed.sort();
        QCOMPARE(listed, (QStringList{"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.bmp", "f.BMP"}));
        auto *first = dynamic_cast<DataPreviewItem *>(w->drive_page()->usb_images()->item(0));
        QCOMPARE(first->file_path, QDir(volume_b.path()).filePath(first->text()));

        // Choosing a file shows it.
        open_drive_file(w->drive_page()->usb_images_proxy()->index(0, 0));
        QVERIFY(w->drive_page()->usb_picture_scene());
        QCOMPARE(w->drive_page()->usb_picture_scene()->sceneRect().size(), QSizeF(60, 40));

        // A file added to the shown volume relists it, and only it.
        QStandardItemModel *before = w->drive_page()->usb_images();
        // Both volumes are watched: the change to the hidden one is seen and
        // weighed (the relist timer runs out) without listing anything anew.
        QSignalSpy weighed(w->drive_page()->usb_relist_timer(), &QTimer::timeout);
        QVERIFY(filled(Qt::blue, QSize(8, 8)).save(volume_a.filePath(QStringLiteral("other.jpg")), "JPG"));
        QTRY_VERIFY_WITH_TIMEOUT(weighed.count() >= 1, 5000);
        QCOMPARE(w->drive_page()->usb_images(), before);
        QVERIFY(filled(Qt::blue, QSize(8, 8)).save(volume_b.filePath(QStringLiteral("new.jpg")), "JPG"));
        // A different model with the six earlier files and the new one.
        QTRY_VERIFY_WITH_TIMEOUT(w->drive_page()->usb_images() != before && w->drive_page()->usb_images()->rowCount() == 7, 5000);
        w->page_manager()->setCurrentPage(6);
        screenshot(QStringLiteral("drive.png"));
    }

    void drive_page_saves_and_deletes_as_asked()
    {
        // Goes on with the volumes the listing test injected and filled.
        QTRY_VERIFY(w->drive_page()->usb_images() && w->drive_page()->usb_images()->rowCount() >= 6);
        QAbstractItemView *tree = ui()->usbImageTree;
        // Save: the disk copy is written before the picture goes to the outbox.
        save_to_disk_enabled = true;
        const int files_before = QDir(images_path).entryList(QDir::Files).size();
        int files_at_request = -1;
        // The connection hangs on this object. It is declared after the counter its lambda writes
        // to, so it goes first when the test ends and the lambda cannot be called for a variable
        // that is gone.
        QObject listener;
        connect(&w->outbox(), &Outbox::kept, &listener,
                [&files_at_request] { files_at_request = QDir(images_path).entryList(QDir::Files).size(); });
        QSignalSpy saved(&w->outbox(), &Outbox::kept);
        QModelIndex first = w->drive_page()->usb_images_proxy()->index(0, 0);
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Сохранить в БД")));
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000); // read on a worker, kept in the outbox
        // Counted at the moment the outbox reports the picture kept: one file more by then means
        // that the disk copy came first.
        QCOMPARE(files_at_request, files_before + 1);
        save_to_disk_enabled = false;
        // The stored picture reaches the gallery.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 8, 30000);

        // Delete: "Нет" keeps the file, "Да" removes it.
        first = w->drive_page()->usb_images_proxy()->index(0, 0);
        // The menu works on rows of the proxy, while the entry with its path lives in the source
        // model, so the index is mapped back.
        auto *item = dynamic_cast<DataPreviewItem *>(
            w->drive_page()->usb_images()->itemFromIndex(w->drive_page()->usb_images_proxy()->mapToSource(first)));
        // Copied out, because the entry is deleted with its model once the page lists the volume
        // again.
        const QString path = item->file_path;
        presenter->answer = QMessageBox::No;
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        QVERIFY(QFile::exists(path));
        presenter->answer = QMessageBox::Yes;
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        QVERIFY(!QFile::exists(path));
        QTRY_VERIFY_WITH_TIMEOUT(w->drive_page()->usb_images()->findItems(QFileInfo(path).fileName()).isEmpty(), 5000);

        // A removal that fails is reported and the row stays.
        first = w->drive_page()->usb_images_proxy()->index(0, 0);
        const QString kept_name = first.data().toString();
        // Deleting a file takes write permission on its folder, so taking that from the volume
        // makes the removal fail while the file itself stays readable.
        QFile::setPermissions(volume_b.path(), QFile::ReadOwner | QFile::ExeOwner);
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        // Given back before any check can end the test; the volume could not be cleaned up
        // otherwise.
        QFile::setPermissions(volume_b.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFile::exists(volume_b.filePath(kept_name))) { // not running as root
            // The answer is still Yes, so there are two boxes: the question, then the report of
            // the failure.
            QCOMPARE(presenter->messages.size(), 2);
            QCOMPARE(presenter->messages.last().title, QStringLiteral("Не удалось удалить файл"));
            QVERIFY(!w->drive_page()->usb_images()->findItems(kept_name).isEmpty());
        }
        presenter->answer = QMessageBox::Ok;
    }

    // The drive page on a volume of its own, made the last (current) one.
    void show_drive(const QTemporaryDir &volume)
    {
        // The path is copied into the lister, which stays installed on the page after the calling
        // test's volume is gone. A single volume is also the last, and so the current one. The
        // final wait lets the thumbnails finish, so that later counts and memory readings start
        // from rest.
        const QString root = volume.path();
        w->drive_page()->set_volume_lister([root] { return QList<DrivePage::drive_volume>{{root, 1LL << 30}}; });
        emit w->usbDrivePlugUnplug();
        QCOMPARE(ui()->comboBoxUsbDrives->currentData().toString(), root);
        QTRY_VERIFY_WITH_TIMEOUT(w->drive_page()->usb_thumbnail_loader()->idle(), 30000);
    }

    QModelIndex drive_row(const QString &name) const
    {
        // Searches the rows as shown and returns a proxy index, which the tree and its menu take
        // directly. A name not listed gives an invalid index, whose data is empty, so a comparison
        // with it fails instead of crashing.
        for (int row = 0; row < w->drive_page()->usb_images_proxy()->rowCount(); ++row) {
            const QModelIndex index = w->drive_page()->usb_images_proxy()->index(row, 0);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    }

    // Clicks a listed file and waits until the page has read and shown it.
    void open_drive_file(const QModelIndex &index)
    {
        // The file is opened by the change of the current row. Choosing the row that is already
        // current changes nothing and so starts no reading.
        ui()->usbImageTree->setCurrentIndex(index);
        // The flag covers the reading on the worker and the showing after it, so callers may look
        // at messages and picture right after this.
        QTRY_VERIFY_WITH_TIMEOUT(!w->drive_page()->is_opening_usb_picture(), 30000);
    }

    QImage drive_shown() const
    {
        // Takes what the scene displays, with a filter or an outline applied, as opposed to the
        // page's own copy of the file. It is brought to RGB32 since images of different formats
        // never compare equal; a scene without a picture gives a null image.
        for (QGraphicsItem *item : w->drive_page()->usb_picture_scene()->items()) {
            if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item))
                return pixmap->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        }
        return QImage();
    }

    static qint64 resident_kib()
    {
        // Reads the process's resident memory from Linux's status file. Of a line like "VmRSS:
        // 51200 kB" the six characters of the label are cut off and the first word is kept, 51200.
        // Without that file the result is 0.
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return 0;
    }

    void drive_page_refuses_hostile_files_and_stays_small()
    {
        QTemporaryDir volume;
        // At four bytes a pixel such a picture would decode to 3.6 billion bytes, while the file
        // itself holds little more than the claim.
        QVERIFY(hostile::write(volume.filePath("huge_png.jpg"), hostile::png_claiming(30000, 30000)));
        QVERIFY(hostile::write(volume.filePath("huge.JPEG"), hostile::jpeg_claiming(30000, 30000)));
        QVERIFY(hostile::write(volume.filePath("cut.jpg"), hostile::truncated_jpeg(640, 480)));
        QVERIFY(hostile::write(volume.filePath("empty.jpg"), QByteArray()));
        QVERIFY(hostile::write(volume.filePath("text.jpg"), hostile::text_file()));
        QVERIFY(hostile::write(volume.filePath("photo.jpg"), hostile::jpeg_of(hostile::noise(400, 300))));
        QVERIFY(hostile::write(volume.filePath("big.bmp"), hostile::bmp_claiming(4000, 3000, 1024)));
        QVERIFY(hostile::write(volume.filePath("short.bmp"), hostile::bmp_claiming(300, 200, 16)));
        // Taken before the volume is shown, so the memory used for the thumbnails counts as well
        // as that for the opened files.
        const qint64 before = resident_kib();
        show_drive(volume);
        // Damaged files are listed like the others; the reason for refusing one stands in its tool
        // tip, while a sound file's tip is just its name.
        QCOMPARE(w->drive_page()->usb_images()->rowCount(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(drive_row("huge_png.jpg").data(Qt::ToolTipRole).toString().contains(
                                     QStringLiteral("слишком велико")), 30000);
        QCOMPARE(drive_row("photo.jpg").data(Qt::ToolTipRole).toString(), QStringLiteral("photo.jpg"));

        struct opened
        {
            const char *name;
            const char *reason; // nullptr: shown without a message
        };
        for (const opened &file : {opened{"huge_png.jpg", "слишком велико: 30000 × 30000"},
                                   opened{"huge.JPEG", "слишком велико: 30000 × 30000"}, opened{"empty.jpg", "пуст"},
                                   opened{"text.jpg", "не является изображением"}, opened{"big.bmp", "обрезан"},
                                   opened{"short.bmp", "обрезан"}, opened{"cut.jpg", "обрезан"},
                                   opened{"photo.jpg", nullptr}}) {
            // Cleared for each file, so the single message counted below belongs to this one.
            presenter->messages.clear();
            open_drive_file(drive_row(QString::fromUtf8(file.name)));
            if (file.reason) {
                QCOMPARE(presenter->messages.size(), 1);
                QVERIFY2(presenter->messages.first().text.contains(QString::fromUtf8(file.reason)),
                         qPrintable(presenter->messages.first().text));
                // A refused file shows the no-image picture, so the previous file's picture does
                // not stay on under another name.
                QCOMPARE(w->drive_page()->usb_picture().size(), no_image_picture().size());
            } else {
                QVERIFY(presenter->messages.isEmpty());
                QCOMPARE(w->drive_page()->usb_picture().size(), QSize(400, 300));
            }
        }
        // Every filter on a refused file works on the no-image picture.
        open_drive_file(drive_row(QStringLiteral("huge_png.jpg")));
        // On and off again: two clicks leave the filter as it was for the tests that follow.
        ui()->buttonFilterGUsb->click();
        ui()->buttonFilterGUsb->click();
        QVERIFY(!ui()->buttonFilterGUsb->isChecked());
        // Far below the gigabytes a full decode of one such file would take.
        const qint64 grown_mib = (resident_kib() - before) / 1024;
        QVERIFY2(grown_mib < 300, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown_mib)));
        presenter->messages.clear();
    }

    // The photo page's "add from file" in the window: every hostile file is
    // refused with its reason, read on a worker (the window's thread comes
    // back before any answer: a link to /dev/zero or a FIFO froze it), and
    // the window stays within its memory bound.
    void add_from_file_refuses_hostile_files_data()
    {
        // Qt Test runs the test below once for every row added here, each with its own file name,
        // bytes and expected reason.
        hostile::add_refused_file_rows();
    }

    void add_from_file_refuses_hostile_files()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QVERIFY(hostile::make_refused_file(path, name, bytes));
        const qint64 before = resident_kib();
        QSignalSpy saves(&w->outbox(), &Outbox::kept);
        presenter->messages.clear();
        // The window's chooser is put back right after the call, since the path is asked for
        // within it; the later rows then start from the original one.
        const auto chooser = w->choose_open_file;
        w->choose_open_file = [path](const QString &, const QString &, const QString &) { return path; };
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonAddNewGalleryImage_clicked"));
        w->choose_open_file = chooser;
        // Empty here because the refusal can only arrive through the event loop, which has not run
        // since the click.
        QVERIFY(presenter->messages.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(presenter->messages.size(), 1, 30000);
        // Read after the refusal has arrived, so a picture handed to the outbox in spite of it
        // would show.
        QCOMPARE(saves.count(), 0);
        QCOMPARE(presenter->messages.first().title, QStringLiteral("Снимок не добавлен"));
        QVERIFY2(presenter->messages.first().text.contains(reason), qPrintable(presenter->messages.first().text));
        const qint64 grown_mib = (resident_kib() - before) / 1024;
        QVERIFY2(grown_mib < 300, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown_mib)));
        presenter->messages.clear();
    }

    // A file is read off the window's thread; when the doctor clicks on
    // while it is read, the file clicked last is the one shown, and a late
    // answer for an earlier click (even a refusal) shows nothing.
    void drive_page_shows_the_file_clicked_last()
    {
        QTemporaryDir volume;
        QVERIFY(hostile::write(volume.filePath("huge_png.jpg"), hostile::png_claiming(30000, 30000)));
        QVERIFY(hostile::write(volume.filePath("skipped.jpg"), hostile::jpeg_of(hostile::noise(200, 100))));
        QVERIFY(hostile::write(volume.filePath("photo.jpg"), hostile::jpeg_of(hostile::noise(400, 300))));
        show_drive(volume);
        // The first semaphore tells the test that the reader has begun on the huge file, the
        // second holds the reader there until the test has made its other clicks.
        QSemaphore entered;
        QSemaphore release;
        QStringList read;
        // The reader runs on a worker thread, so its list of names is guarded.
        QMutex read_lock;
        w->drive_page()->set_usb_picture_reader([&](const QString &file, QString *reason) {
            {
                QMutexLocker locker(&read_lock);
                read << QFileInfo(file).fileName();
            }
            // Only the first file is held up; a wait for every file would block the last one too,
            // for which nobody releases the semaphore again.
            if (file.endsWith(QStringLiteral("huge_png.jpg"))) {
                entered.release();
                release.acquire();
            }
            return read_outside_picture(file, reason);
        });
        presenter->messages.clear();
        // The window's thread goes on while the first file is being read.
        ui()->usbImageTree->setCurrentIndex(drive_row(QStringLiteral("huge_png.jpg")));
        // Blocks this thread without running its events, so the reading has to start on the worker
        // without the window's help.
        QVERIFY(entered.tryAcquire(1, 30000));
        QVERIFY(w->drive_page()->is_opening_usb_picture());
        // Two more clicks while the first reading is held: the middle one is overtaken before the
        // worker could begin it.
        ui()->usbImageTree->setCurrentIndex(drive_row(QStringLiteral("skipped.jpg")));
        ui()->usbImageTree->setCurrentIndex(drive_row(QStringLiteral("photo.jpg")));
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w->drive_page()->is_opening_usb_picture(), 30000);
        // The reader refers to this test's semaphores and list, so it is removed once the page is
        // idle and before they go.
        w->drive_page()->set_usb_picture_reader({});
        // The huge file was refused in the meantime, but the doctor had moved on, so no message
        // may appear.
        QVERIFY2(presenter->messages.isEmpty(), qPrintable(presenter->messages.value(0).text));
        QCOMPARE(w->drive_page()->usb_picture().size(), QSize(400, 300));
        QCOMPARE(w->drive_page()->usb_picture_scene()->sceneRect().size(), QSizeF(400, 300));
        // The click passed over while the first was read was never decoded.
        QCOMPARE(read, (QStringList{"huge_png.jpg", "photo.jpg"}));
    }

    void drive_page_lists_a_burst_of_new_files_reading_each_once()
    {
        // The wait that gathers a burst of change notices into one listing.
        QCOMPARE(w->drive_page()->usb_relist_timer()->interval(), 300);
        QVERIFY(w->drive_page()->usb_relist_timer()->isSingleShot());
        QTemporaryDir volume;
        QTemporaryDir staging;
        for (int k = 0; k < 3; ++k)
            QVERIFY(hostile::write(volume.filePath(QStringLiteral("old%1.jpg").arg(k)),
                                   hostile::jpeg_of(hostile::noise(320, 240))));
        show_drive(volume);
        QCOMPARE(w->drive_page()->usb_images()->rowCount(), 3);
        // Earlier tests used the same loader, so the number of files it has read is taken as a
        // starting point.
        const int decoded = w->drive_page()->usb_thumbnail_loader()->decoded_count();
        // Saved one after another, as a camera or another station saves
        // them: each appears whole (a rename), so each has one state.
        for (int k = 0; k < 12; ++k) {
            const QString name = QStringLiteral("new%1.jpg").arg(k);
            QVERIFY(hostile::write(staging.filePath(name), hostile::jpeg_of(hostile::noise(320, 240))));
            QVERIFY(QFile::rename(staging.filePath(name), volume.filePath(name)));
            // Twelve pauses of 40 ms make at least 480 ms, longer than one wait of 300 ms, so a
            // listing may fall into the middle of the burst; the counts below hold either way.
            QTest::qWait(40);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->drive_page()->usb_images()->rowCount(), 15, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(w->drive_page()->usb_thumbnail_loader()->idle(), 30000);
        // Each new file read once, the old ones never again.
        QCOMPARE(w->drive_page()->usb_thumbnail_loader()->decoded_count() - decoded, 12);
        for (int row = 0; row < w->drive_page()->usb_images()->rowCount(); ++row)
            QVERIFY(!w->drive_page()->usb_images()->item(row)->icon().isNull());
    }

    void drive_page_toolbar_acts_like_a_picture_pane()
    {
        QTemporaryDir volume;
        QVERIFY(hostile::write(volume.filePath("photo.jpg"), hostile::jpeg_of(hostile::noise(800, 600))));
        show_drive(volume);
        w->page_manager()->setCurrentPage(6);
        ImageViewerPane *pane = w->drive_page()->usb_image_pane();
        QGraphicsView *view = ui()->viewGalleryImageUsb;
        open_drive_file(drive_row(QStringLiteral("photo.jpg")));
        QCOMPARE(pane->picture().size(), QSize(800, 600));
        // Shown whole: only zooming in is possible.
        const qreal fitted = view->transform().m11();
        QVERIFY(fitted < 1.0);
        QVERIFY(ui()->buttonZoomInUsb->isEnabled());
        QVERIFY(!ui()->buttonZoomOutUsb->isEnabled());
        QVERIFY(!ui()->buttonMoveRightUsb->isEnabled());

        QSignalSpy stepped(pane, &ImageViewerPane::stepped);
        QTest::mouseClick(ui()->buttonZoomInUsb, Qt::LeftButton);
        // The zoom glides: the view grows over the animation's frames.
        QTRY_VERIFY_WITH_TIMEOUT(view->transform().m11() > fitted, 5000);
        QCOMPARE(stepped.count(), 1);
        QCOMPARE(stepped.first().at(0).toInt(), int(ImageViewerPane::hold_zoom_in));
        QTRY_VERIFY(ui()->buttonZoomOutUsb->isEnabled());
        for (QAbstractButton *move : {static_cast<QAbstractButton *>(ui()->buttonMoveRightUsb),
                                      static_cast<QAbstractButton *>(ui()->buttonDownUsb),
                                      static_cast<QAbstractButton *>(ui()->buttonMoveLeftUsb),
                                      static_cast<QAbstractButton *>(ui()->buttonMoveUpUsb)}) {
            // The pane disables a move button when there is nothing to move to, and a click on a
            // disabled button does nothing. Enabling it first tests the connection whatever the
            // position of the picture.
            move->setEnabled(true);
            QTest::mouseClick(move, Qt::LeftButton);
        }
        // The zoom before and the four moves, one step for each click.
        QCOMPARE(stepped.count(), 5);
        QTest::mouseClick(ui()->buttonZoomOutUsb, Qt::LeftButton);
        QCOMPARE(stepped.last().at(0).toInt(), int(ImageViewerPane::hold_zoom_out));
        // A glide still running would change the scale after the menu has set it.
        QTest::qWait(1000); // the last glide has ended

        // The scale button's menu: 100 % and back to the window's size.
        QCOMPARE(ui()->buttonGalleryUsb->menu(), pane->scale_menu());
        QCOMPARE(pane->scale_menu()->actions().size(), 2);
        pane->scale100_action()->trigger();
        QCOMPARE(view->transform().m11(), 1.0);
        QVERIFY(!pane->fit_action()->isChecked());
        pane->fit_action()->trigger();
        // The scale is computed again, so it is compared with a small tolerance, whereas 100 % is
        // exactly 1.
        QVERIFY(qAbs(view->transform().m11() - fitted) < 1e-6);

        // Held down on this page, the button repeats through the window's
        // hold timer.
        stepped.clear();
        // A press without a release; the first repeated step has to come from the timer, since no
        // click is completed.
        QTest::mousePress(ui()->buttonZoomInUsb, Qt::LeftButton);
        QVERIFY(w->hold_repeat().is_active());
        QTRY_VERIFY_WITH_TIMEOUT(stepped.count() >= 1, 5000);
        QCOMPARE(stepped.first().at(1).toInt(), 125);
        QTest::mouseRelease(ui()->buttonZoomInUsb, Qt::LeftButton);
        // Checked at once: releasing the button has to stop the timer itself, not wait for its
        // next tick.
        QVERIFY(!w->hold_repeat().is_active());
        QTest::qWait(1000);

        // Edit: the picture editor opens on the drive's file.
        QSize edited;
        // The editor opens after the click has returned, so the closer stays alive for the rest of
        // the test and the size is read when the dialog shows.
        DialogCloser closer(w->image_editor(), [&edited, this](QDialog *) { edited = w->image_editor()->shown().size(); });
        QTest::mouseClick(ui()->buttonEditGalleryUsb, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(closer.shown, 10000);
        QCOMPARE(edited, QSize(800, 600));

        // Measure: an area on the drive's picture; the photo page's
        // measurement lets go first.
        ui()->buttonImageMeasure->setChecked(true);
        ui()->buttonMeasureUsb->setChecked(true);
        QVERIFY(!ui()->buttonImageMeasure->isChecked());
        QVERIFY(w->photo_page()->get_image_measure_state());
        // The earlier zooming may have left the picture off the middle; fitted, it lies under the
        // three corners chosen next.
        pane->fit_window();
        // Corners around the middle of the view, where the fitted picture is.
        const QPoint middle = view->viewport()->rect().center();
        // The presses go to the main window, in its coordinates, because the corners are taken by
        // the window and not by the view.
        for (QPoint at : {middle + QPoint(-30, -20), middle + QPoint(30, -15), middle + QPoint(0, 25)})
            QTest::mousePress(w.get(), Qt::RightButton, {}, view->viewport()->mapTo(w.get(), at));
        QCOMPARE(w->photo_page()->measured_points().size(), 3);
        QTest::qWait(250); // the measuring tick draws the open outline
        ui()->buttonMeasureUsb->setChecked(false);
        QVERIFY(!w->photo_page()->get_image_measure_state());
        // Switching the button off closes the area: the three clicked corners have become four
        // points.
        QCOMPARE(w->photo_page()->measured_points().size(), 4);
        QVERIFY2(view->toolTip().startsWith(QStringLiteral("photo.jpg, площадь ")), qPrintable(view->toolTip()));
        // The outline is drawn on what the view shows, not on the file.
        QVERIFY(drive_shown() != pane->picture().convertToFormat(QImage::Format_RGB32));
        screenshot(QStringLiteral("drive-measured.png"));

        // And the other way: measuring on the photo page lets the drive's go.
        ui()->buttonMeasureUsb->setChecked(true);
        ui()->buttonImageMeasure->setChecked(true);
        QVERIFY(!ui()->buttonMeasureUsb->isChecked());
        QVERIFY(w->photo_page()->get_image_measure_state());
        ui()->buttonImageMeasure->setChecked(false);
    }

    void drive_page_filters_and_description()
    {
        QTemporaryDir volume;
        QImage warm(120, 80, QImage::Format_RGB32);
        // Each channel stays within a byte (red 150 to 249, green 60 to 139, blue 40 to 89), and
        // the colours vary along the row, so the mirrored copy made next is a different picture.
        for (int y = 0; y < warm.height(); ++y)
            for (int x = 0; x < warm.width(); ++x)
                warm.setPixel(x, y, qRgb(150 + x % 100, 60 + y, 40 + (x + y) % 50));
        // BMP loses nothing, so the pictures shown can be compared pixel for pixel with those made
        // here.
        QVERIFY(warm.save(volume.filePath("warm.bmp"), "BMP"));
        QImage cool = warm.mirrored(true, false);
        QVERIFY(cool.save(volume.filePath("cool.BMP"), "BMP"));
        show_drive(volume);
        // The buttons keep their state between tests, and the first comparison needs the picture
        // without a filter.
        ui()->buttonFilterGUsb->setChecked(false);
        ui()->buttonFilterBUsb->setChecked(false);
        ui()->buttonFilterRUsb->setChecked(false);
        QSlider *level = ui()->sliderRedFilterUsb;
        level->setValue(590);
        open_drive_file(drive_row(QStringLiteral("warm.bmp")));
        const QImage original = w->drive_page()->usb_picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(original, warm);
        // Builds the expected result with the program's own two steps, in the page's order:
        // wavelength filter, then contrast. Both change the image in place, so they work on a
        // copy. Green stands for 511, blue for 455, and red takes the slider's value.
        const auto filtered = [](const QImage &picture, int wavelength) {
            QImage copy = picture;
            apply_wavelength_filter(&copy, wavelength);
            apply_clahe(&copy);
            return copy.convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(drive_shown(), original);

        ui()->buttonFilterGUsb->click();
        QCOMPARE(drive_shown(), filtered(warm, 511));
        ui()->buttonFilterGUsb->click();
        // Each filter is worked out from the file's picture, so switching it off gives back the
        // exact original, with no trace of the filtering.
        QCOMPARE(drive_shown(), original);

        // Red opens the level slider and stays open when clicked off.
        ui()->buttonFilterRUsb->click();
        QTRY_COMPARE_WITH_TIMEOUT(level->maximumHeight(), 85, 5000);
        QCOMPARE(drive_shown(), filtered(warm, 590));
        ui()->buttonFilterRUsb->click();
        QVERIFY(!ui()->buttonFilterRUsb->isChecked());
        // Closing would show as a falling height by now, so the wait proves that the slider stays
        // open.
        QTest::qWait(400);
        QCOMPARE(level->maximumHeight(), 85);
        QCOMPARE(drive_shown(), original);

        // Blue while red is on: red goes off and the slider closes.
        ui()->buttonFilterRUsb->click();
        QTest::qWait(400); // the opening slide has ended
        ui()->buttonFilterBUsb->click();
        QVERIFY(!ui()->buttonFilterRUsb->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(level->maximumHeight(), 0, 5000);
        // Must equal blue applied to the original; filtering the red result again would give
        // another picture.
        QCOMPARE(drive_shown(), filtered(warm, 455));

        // The released slider renders its level, and the next file comes
        // with the red filter at that level.
        ui()->buttonFilterRUsb->click();
        level->setValue(700);
        // Setting the value from code does not emit the release, and it is the release that
        // renders the new level.
        emit level->sliderReleased();
        QCOMPARE(drive_shown(), filtered(warm, 700));
        open_drive_file(drive_row(QStringLiteral("cool.BMP")));
        QCOMPARE(drive_shown(), filtered(cool, 700));
        ui()->buttonFilterRUsb->click();
        // The plain picture of the second file: the filter was laid over it on opening and did not
        // alter the page's copy.
        QCOMPARE(drive_shown(), cool);
        level->setValue(590);

        // "Добавить описание" opens the description dialog on the current file.
        qRegisterMetaType<DataPreviewItem *>();
        QSignalSpy described(w.get(), &MainWindow::show_description_form);
        DialogCloser closer(w->description_dialog());
        QVERIFY(trigger_menu_entry(ui()->usbImageTree, drive_row(QStringLiteral("cool.BMP")),
                                   QStringLiteral("Добавить описание")));
        QTRY_VERIFY_WITH_TIMEOUT(closer.shown, 10000);
        QCOMPARE(described.count(), 1);
        auto *item = described.first().at(0).value<DataPreviewItem *>();
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("cool.BMP"));
    }

    // Last: it deletes the seeded patient.
    void deleting_a_patient_names_it_by_key()
    {
        choose_test_patient();
        QSignalSpy patients(w->patients_page(), &PatientsPage::deleting_patient);
        const ToastLog toasts;
        presenter->answer = QMessageBox::Yes;
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Удалить карту пациента")));
        presenter->answer = QMessageBox::Ok;
        QCOMPARE(patients.count(), 1);
        // The signal's second and third arguments are the key of the seeded patient, 0 and 0, the
        // pair it was found by in the mail test.
        QCOMPARE(patients.first().at(1).toInt(), 0);
        QCOMPARE(patients.first().at(2).toInt(), 0);
        // The message comes after the worker has deleted the patient, so it is waited for, and the
        // table is read after it.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(QStringLiteral("Данные пациента были удалены")), 1, 30000);
        QCOMPARE(test_patient_row(), -1);
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: "));
        // No other patient may become current in place of the deleted one, or the next action
        // would fall on a card nobody chose.
        QVERIFY(!ui()->tablePatients->currentIndex().isValid());
    }
};

// Makes the application object and runs the slots in order. The class is declared in a source
// file, so the generated code for its signals and slots has to be included after it.
QTEST_MAIN(TestMainWindowPages)
#include "test_mainwindow_pages.moc"
