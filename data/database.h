#pragma once

#include "database_target.h"
#include "doctor_info.h"
#include "database_media_types.h"
#include "capture_row.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <memory>

class QSqlError;
class QSqlQuery;
class PatientsTableModel;
class DoctorSqlTableModel;
class AtlasTableModel;
class StudiesTableModel;
class QTimer;
class request_watchdog;
class capture_withdrawals;
namespace pg_binary {
class result;
}

Q_DECLARE_METATYPE(database_target::TargetName)

// The one object that talks to PostgreSQL. It lives in a thread of its own;
// the rest of the program reaches it only through queued signals connected
// to its slots and learns the outcome only from its signals.
//
// The implementation is split by concern into database_*.cpp files:
// connection (construction, switches, shared helpers), bootstrap (start-up
// sequence), schema, seeds, replication (node identity, central and update
// servers) and login; the record requests add files of their own.
class database : public QObject, public database_target
{
    Q_OBJECT

public:
    // Application mode from settings.ini [Main] application_mode.
    enum application_mode_kind { server_mode = 0, other_mode = 1, local_mode = 2 };

    explicit database(QObject *parent = nullptr);
    ~database() override;

    int application_mode() const { return app_mode_; }
    QString replication_host() const { return server_host_; }
    QString company_id() const { return company_id_; }
    int node_number() const { return node_number_; }
    bool is_connected() const { return connected_; }

    // Pauses between the attempts to reconnect after the connection was
    // lost: the first one, doubled after each failed attempt up to the
    // longest. Set before the worker's thread starts (tests shorten them).
    void set_reconnect_delays(int first_ms, int longest_ms);
    static const int reconnect_first_delay_ms = 2000;
    static const int reconnect_longest_delay_ms = 30000;

    // Every request has a deadline: each statement is bounded by the
    // server's statement timeout, and a server that stops answering
    // altogether (paused, frozen) is found by a watchdog once a request has
    // run for the stall time; the request then ends as a failure. Called
    // in the worker's thread, between requests; the statement timeout holds
    // from the next request on (tests shorten them).
    void set_request_deadlines(int statement_timeout_ms, int stall_ms);
    // The program is closing and has put aside what it still waited for:
    // from now on a request that has run for limit_ms ends as a failure,
    // the one running now included, and no connection is opened again, so
    // the worker's queue drains at once. Called from any thread.
    void give_up_requests_after(int limit_ms);
    static constexpr int statement_timeout_ms = 20000;
    static constexpr int request_stall_ms = 10000;
    // A connection unused for this long is tried with one round trip before
    // a request runs on it; one used more recently is taken as it is (a
    // request that fails on it finds out).
    void set_idle_check_ms(int idle_ms);
    static constexpr int idle_check_ms = 10000;
    // The round trips made to try the connection before a request (tests
    // count them).
    int link_checks() const { return link_checks_; }

    // Fixed database and connection names.
    static const QString local_connection_name;
    static const QString temp_connection_name;
    static const QString atlas_database_name;
    static const QString main_database_name;
    static const QString metadata_database_name;
    static const int progress_steps = 38;

public slots:
    bool initialize_db();
    bool get_update_version();
    bool open_atlas();
    bool open_orvanta_DB();
    bool add_admin();
    bool add_test_doctor();
    bool add_test_patient();
    bool add_test_act();
    bool on_verify_user(QString login, QString password);
    bool check_server_connection();

    // Record requests: each concern declares its slots in its own block and
    // implements them in its own database_<concern>.cpp.
    // -- doctors --
    bool fill_table_doctors();
    bool add_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    // An edit names its user by entries 0 and 1 (id, src) of the list, a
    // deletion by id and src: keys the dialog took from the row it showed.
    // Every write is checked against the logged-in user's rights.
    bool edit_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    bool delete_doctor(DoctorSqlTableModel *table, int id, int src);
    // How many patients, studies and pictures go with the user when the
    // user is deleted.
    bool count_user_records(int id, int src);
    bool get_doctor_data(int id, int src);
    bool get_doctor_data(int id, int src, database::TargetName target);
    // -- patients --
    bool fill_table_patients();
    bool add_patient(PatientsTableModel *model, QStringList data);
    // The patient is named by its key, read where the request was made: a
    // row number could name another patient once an earlier change has
    // reached the model.
    bool edit_patient(PatientsTableModel *model, int id, int src, QStringList data);
    bool delete_patient(PatientsTableModel *model, int id, int src);
    // -- studies --
    bool fill_table_acts(QString type_act, QString user_id, QString user_src);
    bool get_act(QVariantList act_data, QVariantList specific_act_data);
    bool add_act(QVariantList act_data, QVariantList specific_act_data, QStandardItemModel *act_media);
    bool edit_act(QVariantList act_data, QVariantList specific_act_data, QStandardItemModel *act_media);
    bool delete_act(int act_id, int act_src, int contents_id, int contents_src);
    // -- atlas --
    bool fill_table_atlas();
    bool fill_table_atlas(QString atlas_name);
    bool get_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data);
    bool get_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data, database::TargetName target);
    bool add_atlas_record(QList<QVariant> *data, QImage *image, QString format);
    // A null image keeps the stored picture as it is.
    bool edit_atlas_record(int id, int src, int atlasnumber, QList<QVariant> *data, QImage *image, QString format);
    bool delete_atlas_record(int id, int src);
    // -- pictures and media --
    bool save_img(DataPreviewItem *img_info, QImage *img, QImage *icon, QString format);
    bool get_img(DataPreviewItem *img_info, QImage *img, database::TargetName target = internal);
    bool get_imgs_description(DataPreviewItem *img_info, database::TargetName target);
    bool update_imgs_description(DataPreviewItem *img_info, QString description);
    bool delete_img(int id, int src);
    bool delete_video_preview(int id);
    // Deletes the keyed entries in one transaction: all of them or none.
    // Only rows the signed-in user may change go (see user_rights.h); the
    // others stay and are named in the answer, media_data_deleted (whole
    // gallery) or selected_media_data_deleted. Counts the groups with
    // delete_progress_changed.
    bool delete_media_keys(media_key_groups keys, bool whole_gallery);
    // -- captures of the station's outbox --
    // Stores one capture kept on disk first: a picture's encoded file and
    // icon, or a recording's preview icon. Idempotent on the capture's id:
    // a row an earlier try committed (its answer lost) is found, never added
    // twice, also when that try commits it while this one runs. A capture
    // withdrawn before the commit left (withdrawals()) commits nothing.
    // Quiet on failure: answers capture_stored with what to do next, under
    // the request's own number (capture_withdrawals::new_request), which
    // tells its answer from that of another request for the same capture.
    void store_capture(capture_row row, QByteArray data, QByteArray icon, quint64 request = 0);
    // Deletes whatever row the capture became, if any; answers capture_discarded.
    void discard_capture(QString capture_id);
public:
    // Where the outbox marks a capture deleted while its store is asked
    // for: the worker may be held by the server in that very store.
    std::shared_ptr<capture_withdrawals> withdrawals() const { return withdrawals_; }

public slots:
    bool fill_recent_media_data(QStandardItemModel *model, int img_previews_count, int video_previews_count);
    bool fill_patient_media_data(QStandardItemModel *model, int patient_id, int patient_src);
    void get_act_report_imgs(QVector<DataPreviewItem *> *selected_imgs);
    bool get_combined_serie_img(DataPreviewItem *root_serie_info, QImage *combined_img,
                                database::TargetName target = internal);

signals:
    void database_warned(QString warning_header, QString warning_text);
    void database_failed(QString error_header, QString error_text);
    void database_connected();
    void database_connection_progress_changed(QString caption, int value, int max_value = 0);
    void query_started();
    void query_finished();
    void user_verified(doctor_info info);
    void server_connection_checked(bool server_connected);
    void update_version_recieved(QString ver_name, int ver_num);
    void update_server_unavailable();
    void setting_serie_id(int serie_id);
    void delete_progress_changed(int value);
    // The working connection went away after a successful start-up; the
    // worker reconnects by itself on the next request and on a timer.
    void connection_lost();
    // It is back after connection_lost.
    void connection_restored();

    // Answers of the record requests, one block per concern.
    // -- doctors --
    void table_doctors_filled(bool succeed, DoctorSqlTableModel *table_model);
    void add_doctor_result(bool succeed);
    void edit_doctor_result(bool succeed);
    void delete_doctor_result(bool succeed);
    void user_records_counted(bool succeed, int id, int src, int patients, int studies, int pictures);
    void get_doctor_data_result(bool succeed, QString name, QString institution, database::TargetName target);
    // -- patients --
    void table_patients_filled(bool result, PatientsTableModel *table_model);
    void add_patient_succeed();
    void edit_patient_succeed();
    void delete_patient_succeed();
    // -- studies --
    void table_acts_filled(bool result, StudiesTableModel *table_model);
    void get_act_succeed(QVariantList act_data, QVariantList specific_act_data);
    void add_act_succeed();
    void edit_act_succeed();
    // A study could not be stored (after the failure was reported); nothing
    // of it was written.
    void store_act_failed();
    void delete_act_succeed();
    // -- atlas --
    void table_atlas_filled(bool result, AtlasTableModel *table_model);
    void illustration_atlas_get_succeed(database::TargetName target);
    void add_atlas_record_succeed();
    void edit_atlas_record_succeed();
    void atlas_record_delete_succeed();
    void diagnosis_not_in_atlas(QString diagnosis_name);
    // -- pictures and media --
    void img_got(bool result, database::TargetName target);
    void imgs_description_got(bool result, QString description, database::TargetName target);
    void imgs_description_updated();
    // `kept`: the rows asked for that the user may not change; they stay.
    void media_data_deleted(bool is_succeed, QVector<media_key> kept);
    void recent_media_data_filled();
    void patient_media_data_filled(bool result);
    void selected_media_data_deleted(bool is_succeed, QVector<media_key> kept);
    void act_report_imgs_got(QVector<QImage> *imgs);
    // A capture's store ended: its row (id, src; src -1 for a video) when stored.
    void capture_stored(QString capture_id, capture_store_result result, int id, int src, QString reason,
                        quint64 request);
    // A deleted capture has no row any more (done), or the server was away.
    void capture_discarded(QString capture_id, bool done);

private:
    // --- shared by every request (database_connection.cpp) ---
    // Convention of the record requests: false (after the warning) when the
    // start-up has not succeeded.
    bool require_connection();
    // "Отсутствует подключение к базе данных".
    void warn_no_connection();
    // A database could not be opened: its reason in a box, or the close's
    // one word when the close cut the opening short.
    void report_connect_failure(const QString &header);
    // "Ошибка при выполнении запроса" with the operation's phrase and the
    // driver's text.
    void report_query_failure(const QString &phrase, const QSqlError &error);
    // database_failed, or held back while a request may still be retried.
    void report_failure(const QString &header, const QString &text);
    // Runs a statement whose prepare() answered `prepared`. One the server
    // refused to prepare is not run: the driver would send it anyway and
    // replace the server's own error with a meaningless one. Either way a
    // failure leaves its own error in the query.
    static bool exec_prepared(QSqlQuery &query, bool prepared);
    // The same for a statement prepared just before: prepare() clears the
    // query's error, so an error left there means the prepare failed.
    static bool exec_prepared(QSqlQuery &query);
    // True when the statement failed with the given SQLSTATE.
    static bool failed_with(const QSqlQuery &query, const char *sqlstate);
    // Every column of the query's current row.
    static QVariantList current_row(const QSqlQuery &query);
    // The same with the column count known, for loops over many rows.
    static QVariantList current_row(const QSqlQuery &query, int count);
    // A number of a request's text list as a number; other text goes to the
    // server as it is, which refuses it with its own error.
    static QVariant number_value(const QString &text);
    // A fault of a request's input, reported like a driver error.
    static QSqlError input_error(const QString &text);
    // The working connection, registered once per worker and reused, so
    // models handed out on it keep working across a new start-up.
    QSqlDatabase &working_connection();
    bool switch_working_database(const QString &name);
    // Opens the working connection as it is set up. The server gets the
    // whole connect timeout, in attempts of connect_attempt_seconds: the
    // close's give-up is heard between two, so an opening toward a server
    // that does not answer (paused, gone from the network) does not hold
    // the close for the connect timeout.
    bool open_working_connection();
    static constexpr int connect_attempt_seconds = 2;
    // A fresh "temp_connection" for one remote operation; release it when done.
    QSqlDatabase register_temp_connection();
    static void release_temp_connection(QSqlDatabase &db);
    // Opens db on a remote server; "default" means the replication host and
    // is written back into host.
    bool open_server_database(QSqlDatabase &db, const QString &database_name, QString &host);

    // --- start-up sequence (database_bootstrap.cpp) ---
    bool connect_and_prepare();
    bool prepare_atlas_database(int &step);
    bool prepare_main_database(int &step);
    bool read_node_number();
    void report_progress(const QString &caption, int step);
    void end_progress();
    // Runs a fixed DDL statement; a tolerated SQLSTATE counts as done.
    bool exec_schema(const QString &statement, const char *tolerated, const QString &failure_phrase);

    // --- seeds (database_seeds.cpp) ---
    bool seed_atlas_examples();
    void sync_atlas_names(QSqlQuery &query);
    bool insert_seed_doctor(int id, const QString &name, const QString &institution, const QString &login,
                            const QString &password_key, const QString &role);
    bool insert_test_picture(int n);

    // --- replication and remote servers (database_replication.cpp) ---
    QString node_number_text() const;
    bool restart_sequence(const QString &sequence, const QString &table, bool by_node);
    bool check_node_registration(bool server_mode_requested);
    bool request_initial_load(bool server_mode_requested);
    bool ping_host(const QString &host);

    // --- helpers of the record requests, one block per concern ---
    // -- doctors --
    enum user_change { user_added, user_edited, user_deleted };
    // The central-server half of a user write in the server mode: false
    // (after query_finished, the report and the false answer) when the
    // change must not reach the local database.
    bool write_user_centrally(user_change change, QStringList &doctor_data, const QVariantList &stored_row);
    bool write_user_locally(user_change change, DoctorSqlTableModel *table, QStringList &doctor_data,
                            const QVariantList &stored_row);
    void answer_user_change(user_change change, bool succeed);
    void report_local_user_failure(user_change change, const QSqlError &error);
    bool select_doctor_rows(QVector<QVariantList> &rows, QSqlError &error);
    // Binds the columns name .. src_master (list entries 2 .. 12).
    static void bind_user_values(QSqlQuery &query, const QStringList &data);
    // The stored row of the user an edit or deletion names by entries 0 and
    // 1 of the list; false (after the report and the false answer) when
    // there is no such user.
    bool find_stored_user(user_change change, const QStringList &doctor_data, QVariantList &stored_row);
    bool read_stored_user(qlonglong id, int src, QVariantList &stored_row, QSqlError &error);
    // Ends a user write that must not happen, with the reason.
    bool refuse_user_change(user_change change, const QString &reason);
    // A user write once its list and stored row are known: in the server
    // mode on the central server first, then locally.
    bool write_user(user_change change, DoctorSqlTableModel *table, QStringList &doctor_data,
                    const QVariantList &stored_row);
    // -- patients --
    // Binds the editable columns name .. email (list entries 2 .. 9); false
    // with an input error when the birth date is not a date.
    static bool bind_patient_values(QSqlQuery &query, const QStringList &data, QSqlError &error);
    bool select_patient_row(qlonglong id, int src, QVariantList &row, QSqlError &error);
    bool delete_patient_records(qlonglong id, int src, QSqlError &error);
    // -- studies --
    bool exec_study_statement(QSqlQuery &query, bool prepared, const QString &failure_phrase);
    bool read_new_study_id(const QString &table, int &id);
    bool store_study(QVariantList &act_data, const QVariantList &specific_act_data, QStandardItemModel *act_media,
                     bool adding);
    // -- atlas --
    // Switches the working connection to the atlas database for one request
    // (false when not connected or the switch failed, both reported).
    bool begin_atlas_request();
    void end_atlas_request();
    // The close of an atlas write: its answer, or the report of its failure,
    // then the end of the request.
    bool end_atlas_write(bool stored, void (database::*answer)(), const QString &failure_phrase,
                         const QSqlError &error);
    bool list_atlas(const QString *atlas_name);
    // -- pictures and media --
    // One picture row to be written: the fields of an item that the save
    // reads and sets, kept apart so the item itself changes only in its
    // model's thread.
    struct picture_row
    {
        int id = -1;
        int src = -1;
        int act_id = -1;
        int act_src = -1;
        int serie_id = -1;
        QDateTime date_time;
        QString name;
        int doctor_id = -1; // -1: the current user
        int doctor_src = -1;
        QString capture_id; // empty: a row that is no capture of the outbox
    };
    // The row of a picture item as the gallery or the camera gave it.
    static picture_row picture_row_of(const DataPreviewItem &item);
    // Changes to items of a model, applied in the model's thread once the
    // statements behind them are committed.
    using item_changes = QList<std::function<void()>>;
    QByteArray encode_picture(const QImage &image, const QString &format);
    bool store_picture(picture_row &row, const QImage &picture, const QImage &icon, const QString &format,
                       const QString &description = QString());
    // The same with the picture and its icon encoded already.
    bool store_encoded_picture(picture_row &row, QByteArray data, QByteArray icon_data, const QString &format,
                               const QString &description);
    // False when a statement failed. A row whose data is no whole picture
    // within the bound gives the "no image" picture and the reason in
    // `refused`; a key without a row gives it quietly.
    bool read_picture(int id, int src, QImage *img, int *stored_size, QString *refused);
    // Tells which stored picture was not taken in, and why: once in a run
    // for each row and reason; every page reads it again, and a box for
    // every read would stack.
    void say_picture_refused(const QString &name, int id, int src, const QString &why);
    bool write_description(int id, int src, const QString &description);
    void send_next_serie_id();
    bool save_act_media(const QVariantList &act_data, QStandardItemModel *act_media, item_changes &changes);
    bool save_act_media_item(DataPreviewItem *item, int act_id, int act_src, item_changes &changes);
    // A study copy's name and time, distinct from the study's other copies:
    // from the second the copy was filed in the study window (now when it
    // has none).
    bool name_study_copy(picture_row &row, int act_id, int act_src, const QDateTime &filed);
    bool build_media_items(QList<DataPreviewItem *> &top_rows, const char *sql, const QVector<QVariant> &params,
                           QSqlError &error);
    void rescale_media_icons(const QList<DataPreviewItem *> &top_rows);
    bool fill_video_previews(QList<DataPreviewItem *> &top_rows, int count, QSqlError &error);
    void hand_over_rows(QStandardItemModel *model, const QList<DataPreviewItem *> &top_rows);
    // A transaction around one request; nested calls join the open one, and
    // only the call that began it commits or rolls it back.
    bool begin_work(bool &began);
    bool commit_work(bool began);
    void rollback_work(bool began);
    bool in_transaction_ = false;

    QSqlDatabase db_;
    PatientsTableModel *patients_model_ = nullptr;
    int app_mode_ = local_mode;
    QString server_host_;
    QString company_id_;
    QString local_host_;
    int local_port_ = 0;
    QString local_user_;
    QString local_password_;
    int node_number_ = -1;
    bool connected_ = false;

    // --- lost connection and reconnection (database_link.cpp) ---
    // True when the server answers on the working connection; one round trip.
    bool link_answers();
    // After a failed statement: notes a connection that went away.
    void note_if_link_broken();
    // One attempt to open the working connection again on the main database.
    bool restore_link();
    void note_link_lost();
    void on_reconnect_timer();
    // -- captures (database_captures.cpp) --
    // The server answers, found so without a word to the doctor.
    bool reach_server_quietly();
    bool find_capture(const QString &capture_id, bool video, int &id, int &src, bool &found);
    // Taken by a capture's store and by its deletion, each at the start of
    // its transaction, so that one waits for the other to end: a deletion
    // after a store whose connection was cut (its commit sent, its answer
    // lost) finds the row once that commit is through. False (reported)
    // when the wait ran past the request's deadline.
    bool lock_capture(const QString &capture_id, const QString &failure_phrase);
    bool read_stored_capture(const QString &capture_id, QImage *img, QString *refused);
    // The key (id, src) of a lookup's first row, when it found one; false
    // (after the report) when the lookup failed.
    bool take_found_key(const pg_binary::result &match, int &id, int &src, bool &found);
    // The item is a picture whose only copy is a file of its own (a capture
    // waiting in the outbox, a file the doctor imported).
    static bool reads_from_own_file(const DataPreviewItem &item);
    bool insert_capture_video(capture_row &row, const QByteArray &icon, int &id);
    // One transaction of a capture's store. number_taken: another writer
    // took the row's new number meanwhile (a try with a new one may pass).
    capture_store_result store_capture_once(const capture_row &row, const QByteArray &data, const QByteArray &icon,
                                            int &id, int &src, QString &reason, bool &number_taken);
    // The store's commit, unless the doctor deleted the capture before it
    // left; commit_sent tells whether it did.
    bool commit_capture(bool &commit_sent);
    // -- deleting gallery entries (database_pictures.cpp) --
    // Deletes the keyed row when the user may change it; `kept` when the
    // row is there and is not the user's to change. False (reported) when
    // a statement failed.
    bool delete_changeable(const media_key &key, const doctor_info &user, bool &kept);
    // Arms the watchdog on the working connection for the request that is
    // beginning; it is disarmed when the worker's thread goes idle.
    void guard_request();
    std::unique_ptr<request_watchdog> watchdog_;
    std::shared_ptr<capture_withdrawals> withdrawals_;
    std::atomic<bool> giving_up_{false};
    bool idle_hook_set_ = false;
    int statement_timeout_ms_ = statement_timeout_ms;
    int idle_check_ms_ = idle_check_ms;
    QElapsedTimer link_used_;
    int link_checks_ = 0;
    bool link_established_ = false; // a start-up has succeeded on this worker
    bool link_lost_told_ = false;   // connection_lost sent, connection_restored not yet
    bool give_up_told_ = false;     // the close's give-up said, once for every request it cut
    QTimer *reconnect_timer_ = nullptr;
    int reconnect_first_ms_ = reconnect_first_delay_ms;
    int reconnect_longest_ms_ = reconnect_longest_delay_ms;
    int reconnect_delay_ms_ = reconnect_first_delay_ms;
    QList<QPair<QString, QString>> *held_reports_ = nullptr;
    QSet<QString> refusals_told_; // say_picture_refused's words, by row and reason
};
