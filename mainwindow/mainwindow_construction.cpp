#include "mainwindow.h"
#include "legacy_backups.h"
#include "atlas_page.h"
#include "patients_page.h"

#include "camera_page.h"

#include "ordered_worker.h"
#include "ui_mainwindow.h"

#include "authorization.h"
#include "camera.h"
#include "connection_check.h"
#include "database_settings.h"
#include "keyboard_settings.h"
#include "post_client.h"
#include "clicked_graphics_view.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "ini_file.h"
#include "non_hierarchical_proxy_model.h"
#include "language_chooser.h"
#include "message_presenter.h"
#include "message_waiting_widget.h"
#include "negatoscope_page.h"
#include "pop_up_widget.h"
#include "save_delete_progress_widget.h"
#include "speech_server.h"
#include "about_program.h"
#include "add_act.h"
#include "add_atlas_record.h"
#include "add_description.h"
#include "add_patient.h"
#include "compare_images.h"
#include "filter_photo.h"
#include "patient_window.h"
#include "preview.h"
#include "update_program.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent), ui(new Ui::MainWindow)
{
    load_translation();
    platform = make_platform_services();
    QDir().mkpath(images_path);
    register_meta_types();
    use_desktop_file_dialogs();

    popup_widget = new PopUpWidget;
    waiting_widget = new MessageWaitingWidget;
    progress_running = false;

    start_database_worker();

    {
        orvanta::IniFile menu(menu_settings_file_path());
        auto_login = menu.value(QStringLiteral("Other_settings/auto_login"), false).toBool();
    }
    if (!run_start_up_login())
        return; // nobody logged in: the program ends with code 1

    logged_in = true;
    // The form, the largest part of the window, is built once somebody has
    // logged in: the login dialog comes up without waiting for it.
    ui->setupUi(this);
    build_frame();
    current_act_type = 1;
    create_overlays();
    create_dialogs();
    // Before the write slots: a picture save is noted before the worker has it.
    connect_outbox(db_worker);
    connect_db_read_slots(db_worker);
    connect_db_write_slots(db_worker);
    // From here on a later login refreshes the views and the users dialog;
    // the start-up one did not need to, the first fill below does it.
    connect(auth_dialog, &authorization::update_content, this, &MainWindow::update_content);
    connect(auth_dialog, &authorization::update_content, users_dialog_, &database_settings::prepare_form);

    shortcut_dialog_ = new keyboard_settings;
    connect(shortcut_dialog_, &keyboard_settings::key_combinations_have_been_updated, this,
            &MainWindow::update_key_combinations);

    // Full-size picture work of the snapshots and the gallery, shared by both.
    snapshot_worker = new OrderedWorker(QStringLiteral("pictures"), this);
    picture_route = std::make_unique<PictureRoute>(
        *snapshot_worker, this,
        [this](PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer, database::TargetName target) {
            if (kind == PictureRequests::serie_collage)
                emit getting_combined_serie_img(item, buffer, target);
            else
                emit getting_img(item, buffer, target);
        },
        [this](database::TargetName target, bool result) { picture_requests.deliver(target, result); });
    start_camera_worker();
    customize_tabBar();
    start_voice_server();
    mail_client_ = new post_client;
    build_settings_menu();
    create_media_models();

    create_camera_page();
    create_photo_page();
    create_patients_page();
    create_atlas_page();
    create_comparison_page();
    load_menu_settings();
    camera_page_->light_panel().start();
    camera_page_->connect_pelco_ports();
    shortcut_dialog_->send_key_combinations();
    create_shortcuts();
    create_timers();

    QFontDatabase::addApplicationFont(QStringLiteral("/fonts/segoe_ui/segoeui.ttf"));
    const QFont table_font(QStringLiteral("Segoe UI"), 10);
    patients_page_->set_tables_font(table_font);

    if (update_enabled)
        emit getting_update_version();
    // An update that failed after the last run closed is told once, when
    // the window is up.
    QTimer::singleShot(0, this, [this] {
        // A window closed before its loop ran delivers this as it goes:
        // nothing opens then, and what was to be told waits for the next start.
        if (closing)
            return;
        const QString failed_update = update_program::take_failure_report();
        if (!failed_update.isEmpty())
            show_warning(this, tr("Обновление"), failed_update);
        DatabaseReports::tell_notes_of_last_run(this);
    });
    media_gallery_.update_media_data();
    patients_page_->update_tablePatients();
    atlas_page_->update_tableAtlas();
    patients_page_->update_tableActs();
    // Captures an earlier run kept on disk: filed now, stored by the uploader.
    file_held_captures();

    // Recordings in progress are written here, beside the other written files.
    QDir().mkpath(QDir(data_folder_path).filePath(QStringLiteral("tmp")));

    check_connected(connect(first_cam, &camera::cameraForTitle, this, &MainWindow::set_windowManagerTitle), Q_FUNC_INFO);

    connect_volume_watcher();
    refresh_audiodevices_list();
    atlas_page_->refresh_atlass_list();
    create_drive_page();
    create_negatoscope_page();
    fully_built = true;
}

MainWindow::~MainWindow()
{
    // Nothing opens a dialog from here on (answers delivered below included).
    begin_close();
    if (negatoscope_page_)
        negatoscope_page_->restore_negatoscope_brightness();
    // A recording not yet filed goes to the outbox before it closes.
    if (camera_page_)
        camera_page_->finish_recording_before_exit();
    stop_worker_threads();
    // Every capture is on disk: the close has nothing left to save. What the
    // outbox could not keep is noted for the next start.
    outbox_.close();
    // Answers still waiting for this window are never delivered now.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The settings are read from the pages' controls, so before they go.
    if (fully_built)
        save_menu_settings();
    delete_pages();
    model_handoffs.delete_untaken();
    delete db_worker;
    db_worker = nullptr;
    delete first_cam;
    first_cam = nullptr;
    media_gallery_.forget_unstored_pictures();

    delete delete_progress;
    delete_progress = nullptr;

    remove_exit_leftovers();

    // What the program keeps until it ends goes with the window, so nothing
    // outlives the objects it refers to.
    delete voice_server;
    voice_server = nullptr;
    qDeleteAll(voice_actions);
    voice_actions.clear();
    delete mail_client_;
    delete shortcut_dialog_;
    delete preview_dialog_;
    delete users_dialog_;
    delete act_dialog;
    delete compare_dialog;
    delete description_dialog_;
    delete atlas_dialog;
    delete patient_dialog;
    delete filter_dialog;
    delete about_dialog_;
    delete patient_monitor;
    delete upd_dialog;
    delete save_progress;
    delete auth_dialog;
    delete waiting_widget;
    delete language_chooser;
    // The views' proxies went with the pages, before the models under them.
    media_gallery_.delete_models();
    delete fullscreen_list_view.data();
    if (popup_widget) {
        delete popup_widget;
        popup_widget = nullptr;
    }
    delete db_thread;
    delete cam_thread;
    delete voice_thread_;
    delete ui;
}

void MainWindow::load_translation()
{
    language_chooser = new LanguageChooser;
    language_chooser->actionsList();
    const QString file = language_chooser->currentLanguageFile();
    if (!file.isEmpty())
        translator.load(file);
    QCoreApplication::installTranslator(&translator);
    // Before any widget exists: date fields take their form from it.
    language_chooser->applyInterfaceLanguage();
}

void MainWindow::register_meta_types()
{
    // Everything that crosses a thread in a queued signal, pointers included.
    qRegisterMetaType<database::TargetName>("database::TargetName");
    qRegisterMetaType<DataPreviewItem *>("DataPreviewItem*");
    qRegisterMetaType<camera_type>("camera_type");
    qRegisterMetaType<doctor_info>("doctor_info");
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<QAction *>("QAction*");
    qRegisterMetaType<QImage *>("QImage*");
    qRegisterMetaType<QStandardItemModel *>("QStandardItemModel*");
    qRegisterMetaType<QList<QVariant> *>("QList<QVariant>*");
    qRegisterMetaType<QStringList *>("QStringList*");
    qRegisterMetaType<QVector<DataPreviewItem *> *>("QVector<DataPreviewItem*>*");
    qRegisterMetaType<QVector<QSize>>("QVector<QSize>");
    qRegisterMetaType<touptek_settings_struct>("touptek_settings_struct");
    qRegisterMetaType<ushort>("ushort");
    qRegisterMetaType<uint>("uint");
    qRegisterMetaType<QVector<QImage> *>("QVector<QImage>*");
    register_record_meta_types();
}

void MainWindow::start_database_worker()
{
    db_worker = new database;
    connect_db_warnings(db_worker);
    db_thread = new QThread;
    db_thread->setObjectName(QStringLiteral("database"));
    db_worker->moveToThread(db_thread);
    db_thread->start(QThread::InheritPriority);
}

void MainWindow::build_frame()
{
    {
        orvanta::IniFile menu(menu_settings_file_path());
        normal_height = menu.value(QStringLiteral("Other_settings/height_screen"), 600).toInt();
        normal_width = menu.value(QStringLiteral("Other_settings/width_screen"), 1000).toInt();
    }
    resize(normal_width, normal_height);

    frameless = new FramelessWindowManager(this);
    frameless->setContentWidget(ui->widgetInterface, true, false);
    frameless->setCaptionWidget(ui->widgetCaption, 7);
    // The caption names the program until a camera gives it a longer title.
    caption_title_text = windowTitle();
    frameless->setWindowTitle(caption_title_text);
    set_windowManagerTitle(camera_none, false);
    connect(frameless, &FramelessWindowManager::windowMaximized, this, &MainWindow::on_window_maximized);
    connect_frame_widgets();
}

void MainWindow::connect_frame_widgets()
{
    bool ok = bool(connect(ui->widgetPages, &QStackedWidget::currentChanged, this, &MainWindow::page_changed));
    ok &= bool(connect(ui->buttonSettings, &QAbstractButton::pressed, this, &MainWindow::open_settings_menu));
    ok &= bool(connect(ui->buttonSettings, &QAbstractButton::released, this, &MainWindow::settings_button_up));
    ok &= bool(connect(ui->buttonSettings, &QAbstractButton::clicked, this, &MainWindow::settings_button_up));
    ok &= bool(connect(ui->buttonRef, &QAbstractButton::clicked, this, &MainWindow::show_about_program));
    ok &= bool(connect(ui->buttonVoiceControl, &QAbstractButton::clicked, this, &MainWindow::toggle_voice_control));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_overlays()
{
    delete_progress = new SaveDeleteProgressWidget(true);
    save_progress = new SaveDeleteProgressWidget(false);
}

void MainWindow::start_camera_worker()
{
    cam_thread = new QThread;
    cam_thread->setObjectName(QStringLiteral("camera"));
    first_cam = new camera(0);
    first_cam->moveToThread(cam_thread);
    cam_thread->start(QThread::InheritPriority);
}

void MainWindow::start_voice_server()
{
    QString language;
    {
        orvanta::IniFile menu(menu_settings_file_path());
        microphone_number = menu.value(QStringLiteral("cameraSettings_menu/micropfone_number"), 0).toInt();
        language = menu.value(QStringLiteral("Other_settings/language"), QStringLiteral("Rus (Рус)")).toString();
    }
    voice_server = new SpeechServer(!language.contains(QStringLiteral("Rus")));
    voice_thread_ = new QThread;
    voice_thread_->setObjectName(QStringLiteral("voice"));
    voice_server->moveToThread(voice_thread_);
    // The server's sockets are closed in its own thread before that ends.
    bool ok = bool(connect(voice_thread_, &QThread::finished, voice_server, &SpeechServer::shutdown,
                           Qt::DirectConnection));
    voice_thread_->start(QThread::InheritPriority);
    ok &= bool(connect(voice_server, &SpeechServer::sayCommSignal, this, &MainWindow::handleVoiceCommand));
    ok &= bool(connect(voice_server, &SpeechServer::recognizerFailed, this, &MainWindow::voice_recognizer_failed));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_media_models()
{
    media_gallery_.create_models();
    media_gallery_.set_picture_worker(snapshot_worker);
    media_gallery_.connect_database(db_worker);
    // A refill drops what is still fetched for the rows, and the comparison
    // lists follow it.
    bool ok = bool(connect(&media_gallery_, &MediaGallery::refill_starting, this,
                           [this] { picture_requests.drop_all(); }));
    ok &= bool(connect(&media_gallery_, &MediaGallery::rows_cleared, this, &MainWindow::reset_list_panes));
    ok &= bool(connect(&media_gallery_, &MediaGallery::rows_filled, this, &MainWindow::on_gallery_rows_filled));
    ok &= bool(connect(&media_gallery_, &MediaGallery::filed_picture_ready, this, &MainWindow::add_img_to_bands));
    ok &= bool(connect(&media_gallery_, &MediaGallery::notice, this, &MainWindow::toast));
    check_connected(ok, Q_FUNC_INFO);
    // The atlas record editor offers the pictures of both models.
    atlas_dialog->set_recent_media_source(media_gallery_.recent_media_model());
    atlas_dialog->set_patient_media_source(media_gallery_.patient_media_model());
    // The study window takes pictures from the gallery and finds a stored
    // study's own in the patient's media.
    act_dialog->set_recent_media_source(media_gallery_.recent_media_model());
    act_dialog->set_patient_media_source(media_gallery_.patient_media_model());
}

void MainWindow::connect_outbox(database *db)
{
    QString fault;
    if (!outbox_.open(Outbox::default_folder(), &fault))
        qWarning("The station's outbox cannot be opened: %s", qUtf8Printable(fault));
    outbox_.connect_database(db);
    database_reports_.connect_database(db);
    bool ok = bool(connect(&database_reports_, &DatabaseReports::notice, this, &MainWindow::toast));
    ok &= bool(connect(&outbox_gallery_, &OutboxGallery::notice, this, &MainWindow::toast));
    ok &= bool(connect(&outbox_gallery_, &OutboxGallery::warning, this, [this](const QString &header, const QString &text) {
        database_reports_.tell(QMessageBox::Warning, header, text);
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::file_held_captures()
{
    outbox_.take_in_legacy_backups(images_path, legacy_backups::register_path(data_folder_path));
    const QList<held_capture> held = outbox_.held();
    outbox_gallery_.file_held(held);
    QList<held_capture> unfinished;
    for (const held_capture &capture : held) {
        if (capture.recording)
            unfinished << capture;
    }
    camera_page_->recover_recordings(unfinished);
    outbox_.wake();
}

void MainWindow::begin_close()
{
    closing = true;
    database_reports_.begin_close();
    outbox_gallery_.begin_close();
    if (camera_page_)
        camera_page_->begin_close();
}

void MainWindow::create_timers()
{
    connect(&hold_repeat_, &HoldRepeat::repeated, this, &MainWindow::step_held_button);
}

void MainWindow::stop_worker_threads()
{
    if (threads_stopped)
        return;
    threads_stopped = true;
    // Each waits until its worker has handled what was queued before and
    // delivers what it posts meanwhile; past the deadline (a hung server)
    // `late` runs once.
    const auto stop = [](QThread *thread, QObject *worker, int deadline_ms = -1,
                         const std::function<void()> &late = {}) {
        if (!thread)
            return;
        if (worker && thread->isRunning()) {
            // Quit from the worker's own queue, so every request queued
            // before (a picture still to be stored) is handled first.
            QMetaObject::invokeMethod(worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
        } else {
            thread->quit();
        }
        QElapsedTimer waited;
        waited.start();
        bool late_done = !late;
        // A worker may be waiting for this thread (a blocking hand-over of
        // rows): deliver what it posted until it has finished.
        while (!thread->wait(20)) {
            QCoreApplication::sendPostedEvents();
            if (!late_done && waited.elapsed() >= deadline_ms) {
                late_done = true;
                late();
            }
        }
        // And what it posted last, as it ended: an answer owning a filed
        // entry (a stored video) would otherwise be dropped with its receiver.
        QCoreApplication::sendPostedEvents();
    };
    // Producers before their consumers: what the voice and camera threads
    // post as they stop (a snapshot) still reaches the picture worker, and
    // what that answers (a picture to be stored) the database worker.
    stop(voice_thread_, voice_server);
    if (first_cam && cam_thread && cam_thread->isRunning()) {
        // The camera is let go in its own thread, with its timers, before
        // that thread ends; from then on the worker reports nothing.
        camera *cam = first_cam;
        QMetaObject::invokeMethod(cam, [cam] { cam->shut_down(); }, Qt::QueuedConnection);
    }
    stop(cam_thread, first_cam);
    // Snapshots whose disk copies are still being written go on to the
    // data layer before it stops; later jobs run at once.
    if (snapshot_worker)
        snapshot_worker->finish();
    // A picture save the database does not answer in time is written as a
    // disk backup, so nothing is lost should the program be ended while it
    // still waits for the server; what the worker still runs or has queued
    // then gets as long again at most, so a held or hung server does not
    // keep the program running without its window.
    database *db = db_worker;
    const int deadline_ms = close_save_deadline_ms;
    stop(db_thread, db_worker, deadline_ms, [db, deadline_ms] {
        if (db)
            db->give_up_requests_after(deadline_ms);
    });
}

void MainWindow::remove_exit_leftovers()
{
    // The scratch picture of the study report and the image editor.
    QFile::remove(QDir(data_folder_path).filePath(QStringLiteral("_tempsnap.bmp")));
}
