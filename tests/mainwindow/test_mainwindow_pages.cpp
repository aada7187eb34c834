// The patients, atlas, comparison and removable-drive pages of the signed-in
// main window on the suite's cluster: what the user sees and what reaches
// the worker, the mail to a patient through the real relay to an SMTP server
// on loopback, and removable volumes injected as temporary folders.

#include "add_act.h"
#include "add_atlas_record.h"
#include "add_patient.h"
#include "admin_window_fixture.h"
#include "missing_tool.h"
#include "pg_window_setup.h"

#include "atlas_sort_filter_proxy_model.h"
#include "compare_images.h"
#include "data_folder.h"
#include "data_preview_item.h"
#include "elided_label.h"
#include "fake_smtp_server.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "mail_settings.h"
#include "patient_sort_filter_proxy_model.h"
#include "page_manager.h"
#include "patients_table_model.h"
#include "pop_up_widget.h"
#include "post_client.h"
#include "relay_launchers.h"
#include "search_filter_button.h"
#include "slider_images.h"
#include "studies_table_model.h"
#include "ui_mainwindow.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Closes the modal dialog that a call is about to run, once it runs.
void close_next_modal()
{
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

quint16 free_loopback_port()
{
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
    DialogCloser(QDialog *watched, std::function<void(QDialog *)> inspector = {})
        : dialog(watched), inspect(std::move(inspector))
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            if (!dialog || !dialog->isVisible())
                return;
            if (!shown) {
                shown = true;
                if (inspect)
                    inspect(dialog);
            }
            dialog->reject();
        });
        timer.start();
    }

    bool shown = false;

private:
    QPointer<QDialog> dialog;
    QTimer timer;
    std::function<void(QDialog *)> inspect;
};

QString line_text(QDialog *dialog, const char *name)
{
    auto *line = dialog->findChild<QLineEdit *>(QLatin1String(name));
    return line ? line->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString button_text(QDialog *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    return button ? button->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Opens a view's context menu over a row, as a right click does, and
// triggers its entry of the given text; false when no such entry shows.
bool trigger_menu_entry(QAbstractItemView *view, const QModelIndex &index, const QString &text)
{
    emit view->customContextMenuRequested(view->visualRect(index).center());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            menu->close();
            action->trigger();
            return true;
        }
    }
    menu->close();
    return false;
}

QImage filled(const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A media entry as the lists show it: every shown entry has its icon.
DataPreviewItem *media_entry(const QString &name, const QDateTime &when, int type, int serie)
{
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
    void choose_test_patient()
    {
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        ui()->tablePatients->setCurrentIndex(w->patients_filter()->index(test_patient_row(), 0));
        QTRY_VERIFY_WITH_TIMEOUT(w->acts_table() && w->acts_table()->rowCount() == 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->patient_media()->rowCount(), 7, 30000);
    }

    void wait_idle()
    {
        for (database::TargetName target :
             {database::gallery_view, database::atlas_page, database::compare_first, database::compare_second})
            QTRY_VERIFY_WITH_TIMEOUT(!w->is_fetching(target), 30000);
    }

    int atlas_examples() const
    {
        QSettings examples(orvanta::program_file(QStringLiteral("atlas_examples/descriptions.ini")),
                           QSettings::IniFormat);
        return examples.childGroups().size();
    }

    QTemporaryDir volume_a;
    QTemporaryDir volume_b;

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        QVERIFY(volume_a.isValid() && volume_b.isValid());
        open_admin_window();
        QVERIFY(w->is_logged_in());
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->recent_media()->rowCount(), 7, 30000);
    }

    void cleanupTestCase() { close_admin_window(); }

    // ---- patients page -------------------------------------------------------------------

    void patients_search_by_birth_date_uses_its_column()
    {
        SearchFilterButton *search = ui()->buttonMenuSearchPatient;
        QCOMPARE(search->filterMenu()->actions().size(), 5);
        QCOMPARE(search->filterMenu()->actions().at(4)->text(), QStringLiteral("Поиск по дате рождения"));
        search->setCurrentFilter(4);
        QCOMPARE(w->patients_filter()->filterIndex(), 5);
        search->setCurrentFilter(2);
        QCOMPARE(w->patients_filter()->filterIndex(), 2);
        search->setCurrentFilter(0);
        QCOMPARE(w->patients_filter()->filterIndex(), 0);

        // Typing empties what belonged to the chosen patient; the row that
        // survives the filter brings it back.
        choose_test_patient();
        ui()->editSearchPatient->setText(QStringLiteral("тестовый"));
        QCOMPARE(ui()->tableActs->model(), nullptr);
        QVERIFY(!ui()->buttonAddAct->isEnabled());
        ui()->editSearchPatient->setText(QStringLiteral("нет такого пациента"));
        QCOMPARE(w->patients_filter()->rowCount(), 0);
        ui()->editSearchPatient->clear();
        QVERIFY(w->patients_filter()->rowCount() > 0);
    }

    void patient_and_study_strips()
    {
        choose_test_patient();
        QListView *patient_list = w->patient_images_panel()->list_view();
        QListView *act_list = w->act_images_panel()->list_view();
        QCOMPARE(patient_list->model()->rowCount(), 7);
        // No study chosen yet: the study strip shows none of the pictures.
        QCOMPARE(act_list->model()->rowCount(), 0);
        ui()->tableActs->setCurrentIndex(w->acts_table()->index(0, 0));
        QCOMPARE(act_list->model()->rowCount(), 7);
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: тестовый тестовый тестовый"));
        w->page_manager()->setCurrentPage(1);
        QTest::qWait(300);
        screenshot(QStringLiteral("patients.png"));
    }

    void strip_series_double_click_previews_its_first_picture()
    {
        choose_test_patient();
        // A series of two pictures among the patient's.
        const QDateTime now = QDateTime::currentDateTime();
        auto *root = media_entry(QStringLiteral("serie_x"), now, media_serie, 77);
        auto *first = media_entry(QStringLiteral("первый"), now, media_picture, 77);
        auto *second = media_entry(QStringLiteral("второй"), now, media_picture, 77);
        root->appendRow(first);
        root->appendRow(second);
        w->patient_media()->appendRow(root);
        w->patient_images()->invalidate();
        QListView *list = w->patient_images_panel()->list_view();
        QModelIndex root_index;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 0).data().toString() == QStringLiteral("serie_x"))
                root_index = list->model()->index(row, 0);
        }
        QSignalSpy previewed(w.get(), &MainWindow::show_preview_form);
        if (root_index.isValid()) {
            close_next_modal();
            emit list->doubleClicked(root_index);
        }
        const bool first_shown = previewed.count() == 1 && previewed.first().at(0).value<DataPreviewItem *>() == first;
        w->patient_media()->removeRow(root->row());
        QVERIFY(root_index.isValid());
        QCOMPARE(previewed.count(), 1);
        QVERIFY(first_shown);
    }

    void escape_on_delete_questions_deletes_nothing()
    {
        choose_test_patient();
        ui()->tableActs->setCurrentIndex(w->acts_table()->index(0, 0));
        QSignalSpy patients(w.get(), &MainWindow::deleting_patient);
        QSignalSpy studies(w.get(), &MainWindow::deleting_act);
        presenter->answer = QMessageBox::Escape;
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Удалить карту пациента")));
        QVERIFY(trigger_menu_entry(ui()->tableActs, ui()->tableActs->currentIndex(),
                                   QStringLiteral("Удалить исследование")));
        QCOMPARE(presenter->messages.size(), 2);
        QCOMPARE(presenter->messages.at(0).title, QStringLiteral("Удаление пациента"));
        QCOMPARE(presenter->messages.at(1).title, QStringLiteral("Удаление исследования"));
        QCOMPARE(patients.count(), 0);
        QCOMPARE(studies.count(), 0);
        // No menu over an empty place.
        emit ui()->tablePatients->customContextMenuRequested(QPoint(5, ui()->tablePatients->viewport()->height() - 2));
        QVERIFY(!QApplication::activePopupWidget());
        presenter->answer = QMessageBox::Ok;
    }

    void mail_reaches_the_relay_with_the_chosen_files()
    {
        choose_test_patient();
        // The test patient gets an address.
        auto *patients = qobject_cast<PatientsTableModel *>(w->patients_filter()->sourceModel());
        QVERIFY(patients);
        const int row = patients->find_row(0, 0);
        QVariantList record = patients->row_snapshot(row);
        record[9] = QStringLiteral("patient@example.org");
        QVERIFY(patients->replace_row(0, 0, record));
        ui()->tablePatients->setCurrentIndex(w->patients_filter()->index(test_patient_row(), 0));

        // The real relay, started the way the workstation starts it, mails
        // to an SMTP server on loopback.
        FakeSmtpServer::Options options;
        options.mechanisms = QStringList{QStringLiteral("PLAIN")};
        FakeSmtpServer smtp(options, QSslCertificate(), QSslKey());
        QVERIFY(smtp.start());
        QVERIFY(mailSettings::store(options.user, options.password, QStringLiteral("127.0.0.1"),
                                    QString::number(smtp.serverPort())));
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QStringList attachments = {files.filePath(QStringLiteral("снимок.jpg")),
                                         files.filePath(QStringLiteral("протокол.pdf"))};
        for (const QString &path : attachments) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes of " + QFileInfo(path).fileName().toUtf8());
        }

        WatchingLauncher launcher;
        const QByteArray program_dir = qgetenv("ORVANTA_PROGRAM_DIR");
        qputenv("ORVANTA_PROGRAM_DIR", qgetenv("ORVANTA_BIN_DIR"));
        w->replace_mail_client(new post_client(nullptr, free_loopback_port()));
        if (program_dir.isNull())
            qunsetenv("ORVANTA_PROGRAM_DIR");
        else
            qputenv("ORVANTA_PROGRAM_DIR", program_dir);
        QCOMPARE(launcher.children.size(), size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(launcher.console(0).contains(QStringLiteral("приём заказов")), 20000);

        QString asked_folder;
        QStringList chosen = attachments;
        w->set_file_chooser([&](QWidget *, const QString &, const QString &folder, const QString &) {
            asked_folder = folder;
            return chosen;
        });
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QCOMPARE(asked_folder, images_path);
        QTRY_COMPARE_WITH_TIMEOUT(smtp.completed_messages(), 1, 20000);
        {
            const FakeSmtpServer::Session &session = smtp.smtp_client_session();
            QVERIFY(session.auth_ok);
            QVERIFY(session.mail_from.contains(options.user.toUtf8()));
            QCOMPARE(session.recipients.size(), 1);
            QVERIFY(session.recipients.at(0).contains("patient@example.org"));
            QVERIFY(session.message.contains(QByteArray("bytes of снимок.jpg").toBase64()));
            QVERIFY(session.message.contains(QByteArray("bytes of протокол.pdf").toBase64()));
        }

        // A cancelled file dialog sends nothing.
        chosen.clear();
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QTest::qWait(300);
        QCOMPARE(smtp.completed_messages(), 1);
        QVERIFY(presenter->messages.isEmpty());

        // The relay gone: the user is told.
        chosen = QStringList{attachments.first()};
        QVERIFY(launcher.end(w->mail_client()->relay_pid(), 0));
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().title, QStringLiteral("Ошибка сервиса отправки почты"));
        // The next try finds the client gone and says so in the toast.
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Отправить данные по email")));
        QCOMPARE(popup_widget->popupText(), QStringLiteral("Ошибка сервиса отправки почты"));
        QCOMPARE(w->mail_client(), nullptr);
        QCOMPARE(smtp.completed_messages(), 1);
        w->set_file_chooser({});
    }

    // ---- the record editors the pages open ---------------------------------------------

    void patients_page_opens_the_patient_editor()
    {
        choose_test_patient();
        QString surname;
        QString button;
        {
            DialogCloser closer(w->patient_editor(), [&](QDialog *dialog) {
                surname = line_text(dialog, "editSurname");
                button = button_text(dialog, "buttonAddPatient");
            });
            QTest::mouseClick(ui()->buttonAddPatient, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        QCOMPARE(surname, QString());
        QCOMPARE(button, QStringLiteral("Добавить"));

        // The card of the chosen patient, also through the table's menu.
        for (const bool by_menu : {false, true}) {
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
            DialogCloser closer(study, [&](QDialog *dialog) { button = button_text(dialog, "buttonAddAct"); });
            QTest::mouseClick(ui()->buttonAddAct, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        QCOMPARE(button, QStringLiteral("Добавить"));

        // A stored study: the window shows itself with the study's pictures
        // once the worker has read it.
        ui()->tableActs->setCurrentIndex(w->acts_table()->index(0, 0));
        emit ui()->tableActs->doubleClicked(ui()->tableActs->currentIndex());
        QTRY_VERIFY_WITH_TIMEOUT(study->isVisible(), 30000);
        QCOMPARE(button_text(study, "buttonAddAct"), QStringLiteral("Сохранить"));
        QCOMPARE(study->study_media()->rowCount(), 7);
        study->close();
        QTRY_VERIFY(!study->isVisible());
    }

    void atlas_page_opens_the_atlas_editor()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() >= 1, 30000);
        add_atlas_record *editor = w->atlas_record_editor();
        choose_test_patient();

        // No study chosen: a new entry, whose study source asks for one.
        ui()->tableActs->setCurrentIndex(QModelIndex());
        QString message;
        QString diagnosis;
        QString button;
        int study_pictures = -1;
        const auto look = [&](QDialog *dialog) {
            diagnosis = line_text(dialog, "editDiagnosis");
            button = button_text(dialog, "buttonAddRecord");
            static_cast<add_atlas_record *>(dialog)->on_action_addImageFromAct_triggered();
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMessage"));
            auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeGalleryMedia"));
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
        ui()->tableActs->setCurrentIndex(w->acts_table()->index(0, 0));
        {
            DialogCloser closer(editor, look);
            QTest::mouseClick(ui()->buttonAddDiagnosis, Qt::LeftButton);
            QVERIFY(closer.shown);
        }
        QCOMPARE(message, QString());
        QCOMPARE(study_pictures, 7);

        // An entry of the table opens once the worker has read it.
        w->page_manager()->setCurrentPage(3);
        ui()->tableAtlas->setCurrentIndex(w->atlas_filter()->index(0, 0));
        const QString name = w->atlas_filter()->index(0, 3).data().toString();
        {
            DialogCloser closer(editor, look);
            emit ui()->tableAtlas->doubleClicked(ui()->tableAtlas->currentIndex());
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
            emit w->database_worker()->diagnosis_not_in_atlas(QStringLiteral("Неведомый диагноз"));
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
        QCOMPARE(presenter->messages.size(), 2);
        QCOMPARE(presenter->messages.at(0).title, QStringLiteral("Неизвестный диагноз"));
        QCOMPARE(diagnosis, QStringLiteral("Неведомый диагноз"));
        QCOMPARE(button, QStringLiteral("Добавить"));
        QCOMPARE(message, QStringLiteral("Укажите исследование на вкладке \"Пациенты\""));
    }

    // ---- comparison lists ----------------------------------------------------------------

    void comparison_lists_sources_and_steps()
    {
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
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 6);
        wait_idle();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewCmpImage1->scene()->items().size(), 1, 30000);

        // Previous and next, held at the ends.
        QTest::mouseClick(ui()->buttonCmpImage1GoRight, Qt::LeftButton);
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 6);
        QTest::mouseClick(ui()->buttonCmpImage1GoLeft, Qt::LeftButton);
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 5);
        ui()->listCmpImages1->setCurrentIndex(ui()->listCmpImages1->model()->index(0, 0));
        wait_idle();
        QTest::mouseClick(ui()->buttonCmpImage1GoLeft, Qt::LeftButton);
        QCOMPARE(ui()->listCmpImages1->currentIndex().row(), 0);

        // The chosen patient's pictures.
        choose_test_patient();
        wait_idle();
        QTest::mouseClick(ui()->buttonActImagesToCmp2, Qt::LeftButton);
        QVERIFY(ui()->labelCmpImage2Message->isHidden());
        QCOMPARE(ui()->listCmpImages2->model()->rowCount(), 7);
        QCOMPARE(ui()->labelCmpImage2Patient->text(), QStringLiteral("Пациент: тестовый тестовый тестовый"));
        wait_idle();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewCmpImage2->scene()->items().size(), 1, 30000);
        screenshot(QStringLiteral("comparison.png"));
        QTest::mouseClick(ui()->buttonGalleryImagesToCmp2, Qt::LeftButton);
        wait_idle();
    }

    void expanding_a_series_keeps_the_pane()
    {
        wait_idle();
        w->page_manager()->setCurrentPage(4);
        const QDateTime later = QDateTime::currentDateTime().addYears(1);
        auto *root = media_entry(QStringLiteral("serie_y"), later, media_serie, 88);
        auto *child = media_entry(QStringLiteral("внутри"), later, media_picture, 88);
        root->appendRow(child);
        w->recent_media()->appendRow(root);
        w->load_galleryImages_to_cmp1();
        auto *model = ui()->listCmpImages1->model();
        QCOMPARE(model->rowCount(), 8);
        const QModelIndex series = model->index(7, 0);
        QCOMPARE(series.data().toString(), QStringLiteral("serie_y"));
        ui()->listCmpImages1->setCurrentIndex(series);
        wait_idle();
        QSignalSpy asked(w.get(), &MainWindow::getting_img);
        QSignalSpy asked_series(w.get(), &MainWindow::getting_combined_serie_img);
        emit ui()->listCmpImages1->doubleClicked(series);
        QCOMPARE(model->rowCount(), 9); // its picture follows it
        QCOMPARE(asked.count() + asked_series.count(), 0);
        QCOMPARE(ui()->listCmpImages1->currentIndex().data().toString(), QStringLiteral("serie_y"));
        emit ui()->listCmpImages1->doubleClicked(ui()->listCmpImages1->currentIndex());
        QCOMPARE(model->rowCount(), 8);
        w->recent_media()->removeRow(root->row());
        w->load_galleryImages_to_cmp1();
        wait_idle();
    }

    // ---- atlas page -------------------------------------------------------------------------

    void atlas_fill_reports_the_change_and_picks_the_second_row()
    {
        const int seeded = atlas_examples();
        if (seeded < 3)
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("too few atlas examples beside the program"));
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() == seeded, 30000);
        set_settings_value(QStringLiteral("atlas_size"), seeded - 3, QStringLiteral("db_settings"));
        QMetaObject::invokeMethod(w.get(), "update_tableAtlas", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() == seeded, 30000);
        QCOMPARE(popup_widget->popupText(), QStringLiteral("Бд атласа обновлено. Добавлено 3 записей."));
        QCOMPARE(settings_value(QStringLiteral("atlas_size"), -1, QStringLiteral("db_settings")).toInt(), seeded);
        QCOMPARE(ui()->tableAtlas->currentIndex().row(), 1);
        set_settings_value(QStringLiteral("atlas_size"), seeded + 2, QStringLiteral("db_settings"));
        QMetaObject::invokeMethod(w.get(), "update_tableAtlas", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() == seeded, 30000);
        QCOMPARE(popup_widget->popupText(), QStringLiteral("Бд атласа обновлено. Удалено 2 записей."));
        const QString name = w->atlas_filter()->index(1, 3).data().toString();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->labelDiagnosisImageName->text(), name, 30000);
        QVERIFY(ui()->tableAtlas->isColumnHidden(4));
        QVERIFY(!ui()->tableAtlas->isColumnHidden(5));
    }

    void atlas_search_over_four_columns()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() >= 2, 30000);
        AtlasSortFilterProxyModel *atlas = w->atlas_filter();
        const int all = atlas->rowCount();
        const QString last_name = atlas->index(all - 1, 3).data().toString();
        // A piece of the last row's diagnosis, in other letter case.
        const QString piece = last_name.mid(1, 4).toUpper();
        ui()->editSearchDiagnosis->setText(piece);
        QVERIFY(atlas->rowCount() >= 1);
        for (int row = 0; row < atlas->rowCount(); ++row) {
            bool found = false;
            for (int column : {0, 1, 2, 3})
                found |= atlas->index(row, column).data().toString().toLower().contains(piece.toLower());
            QVERIFY(found);
        }
        QCOMPARE(ui()->tableAtlas->currentIndex().row(), 0);
        ui()->editSearchDiagnosis->setText(QStringLiteral("никакого такого диагноза"));
        QCOMPARE(atlas->rowCount(), 0);
        QCOMPARE(ui()->labelDiagnosisImageName->text(), QString());
        QVERIFY(ui()->viewDiagnosisImage->scene()->items().isEmpty());
        ui()->editSearchDiagnosis->clear();
        QCOMPARE(atlas->rowCount(), all);
    }

    void atlas_compare_opens_the_overlay_with_both_pictures()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_filter() && w->atlas_filter()->rowCount() >= 1, 30000);
        ui()->tableAtlas->setCurrentIndex(w->atlas_filter()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->viewDiagnosisImage->scene()->items().size(), 1, 30000);
        QGraphicsScene *other = ui()->viewAtlasCmpImage->scene();
        // An empty comparison pane: nothing opens.
        other->clear();
        QTest::mouseClick(ui()->buttonCompareImages, Qt::LeftButton);
        QVERIFY(!w->overlay_dialog()->picture(1));
        const QImage picture = filled(Qt::green, QSize(30, 20));
        other->addPixmap(QPixmap::fromImage(picture));
        other->setSceneRect(0, 0, 30, 20);
        close_next_modal();
        QTest::mouseClick(ui()->buttonCompareImages, Qt::LeftButton);
        QGraphicsPixmapItem *first = w->overlay_dialog()->picture(1);
        QGraphicsPixmapItem *second = w->overlay_dialog()->picture(2);
        QVERIFY(first && second);
        const QRectF diagnosis = ui()->viewDiagnosisImage->scene()->sceneRect();
        const int wider = qMax(int(diagnosis.width()), 30);
        QCOMPARE(first->pixmap().width(), wider);
        QCOMPARE(second->pixmap().width(), wider);
        QCOMPARE(second->pixmap().toImage().pixelColor(wider / 2, 1), QColor(Qt::green));
        w->page_manager()->setCurrentPage(3);
        QTest::qWait(300);
        screenshot(QStringLiteral("atlas.png"));
    }

    // ---- removable-drive page ---------------------------------------------------------------

    void drive_page_lists_injected_volumes()
    {
        for (const QString &name : {"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.bmp", "f.BMP"})
            QVERIFY(filled(Qt::red, QSize(60, 40)).save(volume_b.filePath(name), name[2] == 'b' || name[2] == 'B' ? "BMP" : "JPG"));
        for (const QString &name : {"g.Jpg", "h.png", "notes.txt"})
            QVERIFY(filled(Qt::red, QSize(8, 8)).save(volume_b.filePath(name), "PNG"));
        QVERIFY(QDir(volume_b.path()).mkdir(QStringLiteral("folder.jpg")));
        QVERIFY(QDir(volume_b.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(filled(Qt::red, QSize(8, 8)).save(volume_b.filePath(QStringLiteral("sub/i.jpg")), "JPG"));
        QVERIFY(QFile::link(volume_b.filePath(QStringLiteral("a.jpg")), volume_b.filePath(QStringLiteral("link.jpg"))));

        w->set_volume_lister([this] {
            return QList<MainWindow::drive_volume>{{volume_a.path(), 62914560000LL}, {volume_b.path(), 4LL << 30}};
        });
        emit w->usbDrivePlugUnplug();
        QCOMPARE(ui()->comboBoxUsbDrives->count(), 2);
        QCOMPARE(ui()->comboBoxUsbDrives->itemText(0), volume_a.path() + QStringLiteral(" 58 Gb"));
        QCOMPARE(ui()->comboBoxUsbDrives->itemText(1), volume_b.path() + QStringLiteral(" 4 Gb"));
        QCOMPARE(ui()->comboBoxUsbDrives->currentIndex(), 1);
        QStringList listed;
        for (int row = 0; row < w->usb_images()->rowCount(); ++row)
            listed << w->usb_images()->item(row)->text();
        listed.sort();
        QCOMPARE(listed, (QStringList{"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.bmp", "f.BMP"}));
        auto *first = dynamic_cast<DataPreviewItem *>(w->usb_images()->item(0));
        QCOMPARE(first->file_path, QDir(volume_b.path()).filePath(first->text()));

        // Choosing a file shows it.
        ui()->usbImageTree->setCurrentIndex(w->usb_images_proxy()->index(0, 0));
        QVERIFY(w->usb_picture_scene());
        QCOMPARE(w->usb_picture_scene()->sceneRect().size(), QSizeF(60, 40));

        // A file added to the shown volume relists it, and only it.
        QStandardItemModel *before = w->usb_images();
        QVERIFY(filled(Qt::blue, QSize(8, 8)).save(volume_a.filePath(QStringLiteral("other.jpg")), "JPG"));
        QMetaObject::invokeMethod(w.get(), [this] {}, Qt::QueuedConnection);
        QTest::qWait(300);
        QCOMPARE(w->usb_images(), before);
        QVERIFY(filled(Qt::blue, QSize(8, 8)).save(volume_b.filePath(QStringLiteral("new.jpg")), "JPG"));
        QTRY_VERIFY_WITH_TIMEOUT(w->usb_images() != before && w->usb_images()->rowCount() == 7, 5000);
        w->page_manager()->setCurrentPage(6);
        screenshot(QStringLiteral("drive.png"));
    }

    void drive_page_saves_and_deletes_as_asked()
    {
        QTRY_VERIFY(w->usb_images() && w->usb_images()->rowCount() >= 6);
        QAbstractItemView *tree = ui()->usbImageTree;
        // Save: the disk copy is written before the picture goes to the data layer.
        save_to_disk_enabled = true;
        const int files_before = QDir(images_path).entryList(QDir::Files).size();
        int files_at_request = -1;
        connect(w.get(), &MainWindow::saving_img_to_db, this,
                [&files_at_request] { files_at_request = QDir(images_path).entryList(QDir::Files).size(); });
        QSignalSpy saved(w.get(), &MainWindow::saving_img_to_db);
        QModelIndex first = w->usb_images_proxy()->index(0, 0);
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Сохранить в БД")));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(files_at_request, files_before + 1);
        QCOMPARE(saved.first().at(3).toBool(), false); // no backup file
        QCOMPARE(saved.first().at(4).toBool(), true);
        save_to_disk_enabled = false;
        // The stored picture reaches the gallery.
        QTRY_COMPARE_WITH_TIMEOUT(w->recent_media()->rowCount(), 8, 30000);

        // Delete: "Нет" keeps the file, "Да" removes it.
        first = w->usb_images_proxy()->index(0, 0);
        auto *item = dynamic_cast<DataPreviewItem *>(
            w->usb_images()->itemFromIndex(w->usb_images_proxy()->mapToSource(first)));
        const QString path = item->file_path;
        presenter->answer = QMessageBox::No;
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        QVERIFY(QFile::exists(path));
        presenter->answer = QMessageBox::Yes;
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        QVERIFY(!QFile::exists(path));
        QTRY_VERIFY_WITH_TIMEOUT(w->usb_images()->findItems(QFileInfo(path).fileName()).isEmpty(), 5000);

        // A removal that fails is reported and the row stays.
        first = w->usb_images_proxy()->index(0, 0);
        const QString kept_name = first.data().toString();
        QFile::setPermissions(volume_b.path(), QFile::ReadOwner | QFile::ExeOwner);
        presenter->messages.clear();
        QVERIFY(trigger_menu_entry(tree, first, QStringLiteral("Удалить файл")));
        QFile::setPermissions(volume_b.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFile::exists(volume_b.filePath(kept_name))) { // not running as root
            QCOMPARE(presenter->messages.size(), 2);
            QCOMPARE(presenter->messages.last().title, QStringLiteral("Не удалось удалить файл"));
            QVERIFY(!w->usb_images()->findItems(kept_name).isEmpty());
        }
        presenter->answer = QMessageBox::Ok;
    }

    // Last: it deletes the seeded patient.
    void deleting_a_patient_names_it_by_key()
    {
        choose_test_patient();
        QSignalSpy patients(w.get(), &MainWindow::deleting_patient);
        presenter->answer = QMessageBox::Yes;
        QVERIFY(trigger_menu_entry(ui()->tablePatients, ui()->tablePatients->currentIndex(),
                                   QStringLiteral("Удалить карту пациента")));
        presenter->answer = QMessageBox::Ok;
        QCOMPARE(patients.count(), 1);
        QCOMPARE(patients.first().at(1).toInt(), 0);
        QCOMPARE(patients.first().at(2).toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(popup_widget->popupText(), QStringLiteral("Данные пациента были удалены"), 30000);
        QCOMPARE(test_patient_row(), -1);
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: "));
        QVERIFY(!ui()->tablePatients->currentIndex().isValid());
    }
};

QTEST_MAIN(TestMainWindowPages)
#include "test_mainwindow_pages.moc"
