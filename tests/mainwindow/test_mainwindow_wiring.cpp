// The logged-in main window as its construction leaves it: every dialog and
// panel made and linked, the saved state of menu_settings.ini loaded into the
// panels and the settings menu and written back at the end, the settings
// menu's own entries, the gallery's answers to stored and refused pictures,
// the arrow keys by page and the change of user.

#include "admin_window_fixture.h"
#include "atlas_page.h"
#include "patients_page.h"
#include "pg_window_setup.h"
#include "capture_file.h"
#include "stored_capture.h"

#include "about_program.h"
#include "add_act.h"
#include "add_atlas_record.h"
#include "add_description.h"
#include "add_patient.h"
#include "camera.h"
#include "camera_page.h"
#include "compare_images.h"
#include "database.h"
#include "database_settings.h"
#include "filter_photo.h"
#include "globals.h"
#include "ini_file.h"
#include "keyboard_settings.h"
#include "page_manager.h"
#include "patient_window.h"
#include "pop_up_widget.h"
#include "toast_log.h"
#include "post_client.h"
#include "preview.h"
#include "settings_menu.h"
#include "silent_wave.h"
#include "speech_server.h"
#include "slider_camera.h"
#include "slider_images.h"
#include "spin_box_action.h"
#include "ui_mainwindow.h"
#include "update_program.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

namespace {

QStringList g_binding_warnings;

void collect_binding_warning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("connectSlotsByName")))
        g_binding_warnings.append(message);
}

// The sections of the camera panel that the saved file leaves open.
const QStringList open_sections = {QStringLiteral("photoMenuItem_opened"), QStringLiteral("flipMenuItem_opened")};

void write_saved_state()
{
    orvanta::IniFile menu(menu_settings_file_path());
    menu.setValue(QStringLiteral("Other_settings/format_images"), 1);
    menu.setValue(QStringLiteral("Other_settings/type_camera"), 3);
    menu.setValue(QStringLiteral("Other_settings/show_patient_images"), true);
    menu.setValue(QStringLiteral("Other_settings/show_act_images"), false);
    menu.setValue(QStringLiteral("cameraSettings_menu/voice_enabled"), true);
    menu.setValue(QStringLiteral("cameraSettings_menu/menu_take_seq_interval"), QStringLiteral("1.5"));
    menu.setValue(QStringLiteral("cameraSettings_menu/menu_take_seq_number_of_images"), 5);
    menu.setValue(QStringLiteral("cameraSettings_menu/photo_slideshow_interval"), QStringLiteral("2.5"));
    for (const char *key : menu_settings_values::section_keys) {
        const QString name = QString::fromLatin1(key);
        menu.setValue(QStringLiteral("cameraSettings_menu/") + name, open_sections.contains(name));
    }
    menu.setValue(QStringLiteral("lightSettings_menu/light_totalBright"), 70);
}

DataPreviewItem *picture_item(const QString &name, int serie_id)
{
    auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true);
    item->serie_id = serie_id;
    item->setCheckable(true);
    item->setImage(QImage(4, 4, QImage::Format_RGB32));
    return item;
}

QImage *grey_picture()
{
    auto *picture = new QImage(16, 12, QImage::Format_RGB32);
    picture->fill(Qt::gray);
    return picture;
}

} // namespace

class TestMainWindowWiring : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    SettingsMenu *menu() const { return w->settings_menu(); }

    QShortcut *shortcut(Qt::Key key) const
    {
        for (QShortcut *candidate : w->findChildren<QShortcut *>()) {
            if (candidate->key() == QKeySequence(key))
                return candidate;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        // Voice control comes on only where something can be heard: here a
        // recording stands in for the microphone the machine lacks.
        const QString recording = data_folder_path + QStringLiteral("/silence.wav");
        QVERIFY(write_silent_wave(recording));
        qputenv(SpeechServer::recording_variable, QFile::encodeName(recording));
        // The form binds its on_<widget>_<signal> slots by name; a slot named
        // so without its widget is a warning at every start.
        const QtMessageHandler previous = qInstallMessageHandler(collect_binding_warning);
        open_admin_window(write_saved_state);
        qInstallMessageHandler(previous);
        QVERIFY(w->is_logged_in());
        // The saved camera is asked for while the window is built: the
        // worker has it without this thread's event loop ever running, so
        // the camera opens while the window is still being shown.
        QDeadlineTimer asked(20000);
        while (w->camera_worker()->camType() != camera_wireless_dm && !asked.hasExpired())
            QThread::msleep(5);
        QCOMPARE(int(w->camera_worker()->camType()), int(camera_wireless_dm));
        QVERIFY2(g_binding_warnings.isEmpty(), qPrintable(g_binding_warnings.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        close_admin_window();
    }

    void every_dialog_and_panel_is_built()
    {
        QVERIFY(w->update_dialog() && w->about_dialog() && w->patient_monitor_window() && w->image_editor());
        QVERIFY(w->patient_editor() && w->atlas_record_editor() && w->description_dialog() && w->overlay_dialog());
        QVERIFY(w->study_window() && w->users_dialog() && w->preview_dialog() && w->shortcut_dialog());
        QVERIFY(w->mail_client() && w->settings_menu() && w->camera_page()->camera_panel());
        QVERIFY(w->patients_page()->patient_images_panel() && w->patients_page()->act_images_panel());
        // Dialogs wait to be opened.
        QVERIFY(!w->users_dialog()->isVisible());
        QVERIFY(!w->shortcut_dialog()->isVisible());
        // The shortcut table was published once during construction; the
        // window keeps the dialog's own table.
        QCOMPARE(w->published_key_combinations(), w->shortcut_dialog()->table());
        QCOMPARE(w->published_key_combinations()[0].ini_key.isEmpty(), false);
        // The atlas choice is the group made at the end of construction, not
        // the one the menu shows.
        QVERIFY(w->atlas_page()->atlas_group());
        QVERIFY(w->atlas_page()->atlas_group() != menu()->first_atlas_group());
        QCOMPARE(w->atlas_page()->atlas_group()->actions().size(), 6);
        QVERIFY(w->atlas_page()->atlas_group()->actions().first()->isChecked());
        QCOMPARE(ui()->buttonSettings->menu(), menu()->menu());
    }

    void saved_state_is_loaded()
    {
        QVERIFY(menu()->format_bmp_action()->isChecked());
        QVERIFY(!menu()->format_jpg_action()->isChecked());
        QCOMPARE(current_image_format.load(), 1);
        QVERIFY(w->patients_page()->patient_images_panel()->isShown());
        QVERIFY(!w->patients_page()->act_images_panel()->isShown());
        QCOMPARE(w->camera_page()->camera_panel()->get_spinBoxInterval()->value(), 1.5);
        QCOMPARE(w->camera_page()->camera_panel()->get_spinBoxNumPhotos()->value(), 5);
        QVERIFY(w->camera_page()->camera_panel()->is_captionPhoto_checked());
        // The flip section was saved open, but it is one of the camera
        // settings' sections, which the saved kind (a camera without such
        // settings) closes as it is reopened while the window is built.
        QVERIFY(!w->camera_page()->camera_panel()->is_captionFlip_checked());
        QVERIFY(!w->camera_page()->camera_panel()->is_captionZoom_checked());
        QVERIFY(!w->camera_page()->camera_panel()->is_captionColor_checked());
        // Checking the panel's box switched voice control on, once, when
        // the voice thread answered.
        QTRY_VERIFY_WITH_TIMEOUT(!w->is_voice_switch_waiting(), 30000);
        // Off, the switch said why in the toast.
        QVERIFY2(w->is_voice_control_on(), qPrintable(popup_widget->popupText()));
        QVERIFY(w->camera_page()->camera_panel()->get_checkBoxVoiceComandsOnOff()->isChecked());
        QVERIFY(menu()->voice_enabled_action()->isChecked());
        QVERIFY(ui()->buttonVoiceControl->isChecked());
        // Switching voice on listed the microphones: none found here.
        const QList<QAction *> microphones = menu()->microphone_menu()->actions();
        QCOMPARE(microphones.size(), 1);
        QCOMPARE(microphones.first()->text(), QStringLiteral("Не обнаружено"));
        QVERIFY(!microphones.first()->isCheckable());
        // write_menu switched both off.
        QVERIFY(!menu()->auto_login_action()->isChecked());
        QVERIFY(!menu()->updates_auto_check_action()->isChecked());
        // No camera yet: nothing that needs a frame is offered, but the
        // patient's screen can still be switched.
        QVERIFY(!w->camera_page()->camera_panel()->get_buttonSnap()->isEnabled());
        QVERIFY(!ui()->buttonCameraSnap->isEnabled());
        QVERIFY(w->camera_page()->camera_panel()->get_buttonScreen()->isEnabled());
    }

    void saved_camera_kind_is_reopened()
    {
        QTRY_COMPARE_WITH_TIMEOUT(int(w->camera_worker()->camType()), 3, 5000);
        for (camera_type kind : SettingsMenu::camera_entry_order())
            QCOMPARE(menu()->camera_action(kind)->isChecked(), kind == camera_wireless_dm);
        // The menu entry of another kind switches, and only its entry stays checked.
        menu()->camera_action(camera_otoscope)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(int(w->camera_worker()->camType()), 5, 5000);
        QVERIFY(!menu()->camera_action(camera_wireless_dm)->isChecked());
        QVERIFY(menu()->camera_action(camera_otoscope)->isChecked());
        menu()->camera_action(camera_wireless_dm)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(int(w->camera_worker()->camType()), 3, 5000);
    }

    void atlas_choice_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("whole_table"); // requests without a name
        QTest::addColumn<QString>("named");   // the name asked for, empty for none
        QTest::newRow("general atlas") << QStringLiteral("Общий Атлас") << 1 << QString();
        QTest::newRow("dermatology") << QStringLiteral("Атлас по дерматологии") << 0
                                     << QStringLiteral("Атлас по дерматологии");
        QTest::newRow("unknown entry") << QStringLiteral("Атлас без записей") << 0 << QString();
    }

    void atlas_choice()
    {
        QFETCH(QString, entry);
        QFETCH(int, whole_table);
        QFETCH(QString, named);
        QSignalSpy plain(w->atlas_page(), qOverload<>(&AtlasPage::filling_table_atlas));
        QSignalSpy by_name(w->atlas_page(), qOverload<QString>(&AtlasPage::filling_table_atlas));
        QAction chosen(entry);
        QVERIFY(QMetaObject::invokeMethod(w->atlas_page(), "select_Atlas", Q_ARG(QAction *, &chosen)));
        QVERIFY(chosen.isChecked());
        for (QAction *other : w->atlas_page()->atlas_group()->actions())
            QVERIFY(!other->isChecked());
        QCOMPARE(plain.count(), whole_table);
        QCOMPARE(by_name.count(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty())
            QCOMPARE(by_name.first().first().toString(), named);
    }

    void update_dialog_box_moves_the_menu_entry()
    {
        QAction *entry = menu()->updates_auto_check_action();
        QVERIFY(!entry->isChecked());
        // The value the window already has changes nothing.
        entry->setChecked(true);
        emit w->update_dialog()->auto_update_value_changed(false);
        QVERIFY(entry->isChecked());
        entry->setChecked(false);
        emit w->update_dialog()->auto_update_value_changed(true);
        QVERIFY(entry->isChecked());
        emit w->update_dialog()->auto_update_value_changed(false);
        QVERIFY(!entry->isChecked());
    }

    void measuring_tool_entries()
    {
        // The box starts at 0.00 while the coefficient keeps its start value.
        QCOMPARE(menu()->coefficient_entry()->spinBox()->value(), 0.0);
        QCOMPARE(measure_draw_settings.length_coefficient, 1.0);
        menu()->coefficient_entry()->spinBox()->setValue(2.5);
        QCOMPARE(measure_draw_settings.length_coefficient, 2.5);

        const QList<QAction *> colours = menu()->colour_actions();
        QCOMPARE(colours.size(), 6);
        QVERIFY(colours.last()->isChecked()); // "авто"
        measure_draw_settings.line_thickness = 5;
        colours.first()->trigger(); // "красный"
        QCOMPARE(measure_draw_settings.line_color, cv::Scalar(255, 10, 10, 0));
        QCOMPARE(measure_draw_settings.line_thickness, 2);
        // Independent entries: the earlier one stays checked.
        QVERIFY(colours.last()->isChecked());
    }

    void stored_pictures_are_filed_with_their_series()
    {
        database fake;
        w->connect_db_write_slots(&fake);
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        const int rows = model->rowCount();

        file_stored_capture(*w, picture_item(QStringLiteral("single"), -1), grey_picture());
        QCOMPARE(model->rowCount(), rows + 1);
        QCOMPARE(model->item(rows)->text(), QStringLiteral("single"));

        file_stored_capture(*w, picture_item(QStringLiteral("first"), 77), grey_picture());
        file_stored_capture(*w, picture_item(QStringLiteral("second"), 77), grey_picture());
        QCOMPARE(model->rowCount(), rows + 2);
        QStandardItem *root = model->item(rows + 1);
        QCOMPARE(root->type(), int(media_serie));
        QCOMPARE(root->text(), QStringLiteral("serie_first"));
        QCOMPARE(root->rowCount(), 2);

        // Check marks of a series stay consistent both ways.
        root->setCheckable(true);
        root->setCheckState(Qt::Checked);
        QCOMPARE(root->child(0)->checkState(), Qt::Checked);
        QCOMPARE(root->child(1)->checkState(), Qt::Checked);
        root->child(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(root->checkState(), Qt::PartiallyChecked);
        root->child(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(root->checkState(), Qt::Unchecked);

        model->removeRows(rows, model->rowCount() - rows);
    }

    // The server refused a capture: its entry goes, and the doctor is told
    // where its file is kept.
    void refused_capture_is_told_with_its_file()
    {
        presenter->messages.clear();
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        const int rows = model->rowCount();
        DataPreviewItem *item =
            file_waiting_capture(*w, picture_item(QStringLiteral("refused"), -1), grey_picture(), images_path);
        QVERIFY(item);
        QCOMPARE(model->rowCount(), rows + 1);
        capture_row row;
        row.capture_id = item->capture_id;
        row.name = item->text();
        row.file_path = item->file_path;
        QTemporaryDir refused_folder;
        const QString kept_at = refused_folder.filePath(QStringLiteral("here.png"));
        QVERIFY(QFile::rename(row.file_path, kept_at));
        emit w->outbox().refused(row, QStringLiteral("no such doctor"), kept_at);
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(presenter->messages.size(), 1);
        QVERIFY2(presenter->messages.first().text.contains(QStringLiteral("no such doctor")) &&
                     presenter->messages.first().text.contains(QStringLiteral("Файл сохранён: ") + kept_at),
                 qPrintable(presenter->messages.first().text));
        presenter->messages.clear();

        // A recording whose file is gone: told as a video, and no file is
        // named as kept.
        capture_row video;
        video.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        video.kind = media_video;
        video.name = QStringLiteral("video_gone.mp4");
        video.file_path = refused_folder.filePath(video.name);
        emit w->outbox().refused(video, QStringLiteral("файл видео не найден"), QString());
        QCOMPARE(presenter->messages.size(), 1);
        const QString told = presenter->messages.first().text;
        QVERIFY2(told.startsWith(QStringLiteral("Видео video_gone.mp4")) && !told.contains(QStringLiteral("Файл сохранён")),
                 qPrintable(told));
        presenter->messages.clear();
    }

    // The station's disk cannot take a capture while the server answers: it
    // is stored straight away and filed once, and the doctor hears once,
    // without a box, that the disk is not keeping captures; nothing says it
    // was lost.
    void capture_the_disk_cannot_take_is_stored_directly()
    {
        presenter->messages.clear();
        const ToastLog toasts;
        capture_file::simulate_full_disk(true);
        const auto full_disk_ends = qScopeGuard([] { capture_file::simulate_full_disk(false); });
        const capture_row row = Outbox::new_row(QStringLiteral("no room"), QDateTime::currentDateTime(), media_picture);
        QSignalSpy stored(&w->outbox(), &Outbox::stored);
        std::unique_ptr<QImage> picture(grey_picture());
        w->outbox().keep_picture(row, *picture);
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), 20000);
        QCOMPARE(stored.first().first().value<capture_row>().capture_id, row.capture_id);
        QTRY_COMPARE(w->media_gallery().entries_of_capture(row.capture_id).size(), 1);
        QTRY_COMPARE(toasts.count_containing(QStringLiteral("Диск станции не принимает снимки")), 1);
        QVERIFY2(toasts.count_containing(QStringLiteral("не сохранён")) == 0, qPrintable(toasts.joined()));
        QCOMPARE(presenter->messages.size(), 0);
    }

    void arrow_keys_follow_the_page()
    {
        QShortcut *right = shortcut(Qt::Key_Right);
        QShortcut *up = shortcut(Qt::Key_Up);
        QVERIFY(right && up && shortcut(Qt::Key_Left) && shortcut(Qt::Key_Down) && shortcut(Qt::Key_Escape));

        w->page_manager()->setCurrentPage(1);
        ui()->buttonCameraMoveRight->setEnabled(true);
        ui()->buttonCameraMoveLeft->setEnabled(false);
        emit right->activated();
        QVERIFY(!ui()->buttonCameraMoveLeft->isEnabled());

        w->page_manager()->setCurrentPage(0);
        emit right->activated();
        QVERIFY(ui()->buttonCameraMoveRight->isDown());
        QVERIFY(ui()->buttonCameraMoveLeft->isEnabled());
        QTRY_VERIFY(!ui()->buttonCameraMoveRight->isDown());

        // A disabled button is not moved.
        ui()->buttonCameraMoveUp->setEnabled(false);
        ui()->buttonCameraMoveDown->setEnabled(false);
        emit up->activated();
        QVERIFY(!ui()->buttonCameraMoveDown->isEnabled());
        for (QToolButton *button : {ui()->buttonCameraMoveRight, ui()->buttonCameraMoveLeft})
            button->setEnabled(false);
    }

    void change_of_user_refreshes_views_and_users_dialog()
    {
        current_user.reset_to_nobody();
        QSignalSpy patients(w->patients_page(), &PatientsPage::filling_table_patients);
        QSignalSpy doctors(w->users_dialog(), &database_settings::filling_table_doctors);
        // The worker's answers hand their models over; they must reach their
        // receivers before the window goes, or the models are lost with the queue.
        QSignalSpy patients_answered(w->database_worker(), &database::table_patients_filled);
        QSignalSpy doctors_answered(w->database_worker(), &database::table_doctors_filled);
        int users_dialog_shown = 0;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (w->users_dialog()->isVisible()) {
                ++users_dialog_shown;
                w->users_dialog()->reject();
            }
        });
        closer.start();
        LoginDriver driver;
        driver.start({LoginDriver::sign_in(QStringLiteral("admin"), pg_window_setup::admin_password)});
        emit w->users_dialog()->user_reauthorization_needed();
        QVERIFY(driver.finished());
        QVERIFY(!current_user.get().is_nobody());
        QCOMPARE(current_user.get().role, 0);
        QCOMPARE(patients.count(), 1);
        QCOMPARE(doctors.count(), 1);
        QCOMPARE(users_dialog_shown, 1);
        QTRY_COMPARE(patients_answered.count(), 1);
        QTRY_COMPARE(doctors_answered.count(), 1);
        // Both were posted to their receivers before the spies saw them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    void teardown_writes_the_state_back()
    {
        // Another kind chosen and the voice switched off before the end.
        menu()->camera_action(camera_hdmi)->trigger();
        w->camera_page()->camera_panel()->get_checkBoxVoiceComandsOnOff()->setChecked(false);
        QVERIFY(!w->is_voice_control_on());
        w->camera_page()->camera_panel()->set_captionZoom_checked(true);
        w.reset();

        const menu_settings_values saved = read_menu_settings(menu_settings_file_path());
        QCOMPARE(saved.type_camera, 8);
        QCOMPARE(saved.format_images, 1);
        QCOMPARE(saved.take_seq_interval, 1.5f);
        QCOMPARE(saved.take_seq_number_of_images, 5);
        // The photo page's slide show interval goes back as it was read.
        QCOMPARE(saved.slideshow_interval, 2.5f);
        QVERIFY(!saved.voice_enabled);
        QVERIFY(saved.show_patient_images);
        QVERIFY(!saved.show_act_images);
        QCOMPARE(saved.light_total_bright, 70);
        // Each change of the camera kind closes the camera-settings group and
        // its sections (flip among them); zoom was opened after the change.
        for (size_t i = 0; i < saved.sections.size(); ++i) {
            const QString key = QString::fromLatin1(menu_settings_values::section_keys[i]);
            QCOMPARE(saved.sections[i], key == QLatin1String("photoMenuItem_opened")
                                            || key == QLatin1String("zoomMenuItem_opened"));
        }
    }
};

QTEST_MAIN(TestMainWindowWiring)
#include "test_mainwindow_wiring.moc"
