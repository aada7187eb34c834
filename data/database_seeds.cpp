// Built-in rows of a new installation: the two accounts, the test patient
// with one study and seven pictures, and the atlas examples. The same inserts
// run at every start; a row that exists already fails with a unique
// violation, which counts as done, so seeds are written once and never
// overwritten.

#include "database.h"

#include "atlas_names.h"

#include "data_folder.h"
#include "globals.h"
#include "ini_file.h"
#include "installation_settings.h"
#include "password_digest.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// PostgreSQL's SQLSTATE for a duplicate key. Other constraint failures have their own codes, for
// example 23503 for a missing foreign key target, and are reported as real failures.
const char *const unique_violation = "23505";

// Atlas numbers run from 1 to this count in array order and are stored in rows and settings keys,
// so reordering the names would change what existing numbers mean.
const int atlas_count = int(built_in_atlas_names.size());

// A stored digest is always 32 hex digits, so this value can never match a
// login attempt: an account seeded without an installation password stays
// locked until an administrator sets one.
const QString locked_password = QStringLiteral("!locked");

// The format is named because a buffer has no file suffix to derive it from. Pictures are encoded
// anew, so the stored bytes differ from those of the source file. A null image would give an empty
// array; the callers replace null images first.
QByteArray encode_jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Last resort when neither the picture nor the no-image file can be read:
// the picture columns must still hold a real picture.
QImage placeholder_picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(120, 120, 120), 6));
    painter.drawLine(0, 0, 319, 239);
    painter.drawLine(319, 0, 0, 239);
    return image;
}

struct test_picture
{
    QTime time;
    bool filtered;
};

// Indexed by picture number, which is also the id and the file name, so entry 3 belongs to 3.JPG.
// The last two share one time and differ only in the filtered flag. The loop in add_test_act
// counts to 7 and must match this length.
const test_picture test_pictures[] = {
    {QTime(11, 31, 17, 22), false}, {QTime(11, 33, 44, 22), false}, {QTime(11, 35, 12, 7), false},
    {QTime(11, 36, 32, 45), false}, {QTime(11, 37, 9, 55), false},  {QTime(11, 40, 22, 34), false},
    {QTime(11, 40, 22, 34), true},
};

} // namespace

// Inserts one built-in account under src 0, using name for the surname as well. An account that
// exists already keeps its data and gives true.
bool database::insert_seed_doctor(int id, const QString &name, const QString &institution, const QString &login,
                                  const QString &password_key, const QString &role)
{
    // The login goes into the digest along with the password, so a digest fits only its own login.
    // A later change of the installation password does not reach an existing account, because the
    // insert then fails as a duplicate.
    const std::optional<QByteArray> initial = installation::initial_password(password_key);
    const QString password = initial ? password_digest(QString::fromUtf8(*initial), login) : locked_password;

    QSqlQuery query(working_connection());
    bool prepared =
        query.prepare(QStringLiteral("INSERT INTO doctors (id, src, name, surname, profession, institution, login, "
                                     "password, role, id_master, src_master) VALUES (:id, :src, :name, :surname, "
                                     ":profession, :institution, :login, :password, :role, :id_master, :src_master)"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), 0);
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":surname"), name);
    query.bindValue(QStringLiteral(":profession"), QStringLiteral("gynecologist"));
    query.bindValue(QStringLiteral(":institution"), institution);
    query.bindValue(QStringLiteral(":login"), login);
    query.bindValue(QStringLiteral(":password"), password);
    query.bindValue(QStringLiteral(":role"), role);
    query.bindValue(QStringLiteral(":id_master"), 0);
    query.bindValue(QStringLiteral(":src_master"), 0);
    // login is unique too, so a login already taken under another id also ends here as done.
    if (exec_prepared(query, prepared) || failed_with(query, unique_violation))
        return true;
    report_query_failure(QStringLiteral("Не удалось добавить нового пользователя: "), query.lastError());
    return false;
}

// Key (0, 0) is the default doctor of patients, acts and pictures. This row must exist before the
// test patient, study and pictures are added, or their foreign keys fail.
bool database::add_admin()
{
    return insert_seed_doctor(0, QStringLiteral("Admin"), QStringLiteral("Admin"), QStringLiteral("admin"),
                              QStringLiteral("admin_initial_password"), QStringLiteral("administrator"));
}

// Id 1 is also the first value of a new doctors sequence, so the sequence has to be moved past it
// before the next doctor is added; restart_sequence would then give 2.
bool database::add_test_doctor()
{
    return insert_seed_doctor(1, QStringLiteral("Test doctor"), QStringLiteral("Test"), QStringLiteral("doctor"),
                              QStringLiteral("doctor_initial_password"), QStringLiteral("doctor"));
}

// The doctor columns are left out, so the patient falls to doctor (0, 0) by default and add_admin
// must have run.
bool database::add_test_patient()
{
    QSqlQuery query(working_connection());
    bool prepared =
        query.prepare(QStringLiteral("INSERT INTO patients (id, src, name, surname, middle_name, sex, birth, address, "
                                     "phone, email) VALUES (:id, :src, :name, :surname, :middle_name, :sex, :birth, "
                                     ":address, :phone, :email)"));
    const QString test = QStringLiteral("тестовый");
    query.bindValue(QStringLiteral(":id"), 0);
    query.bindValue(QStringLiteral(":src"), 0);
    query.bindValue(QStringLiteral(":name"), test);
    query.bindValue(QStringLiteral(":surname"), test);
    query.bindValue(QStringLiteral(":middle_name"), test);
    query.bindValue(QStringLiteral(":sex"), QStringLiteral("male"));
    query.bindValue(QStringLiteral(":birth"), QDate(1988, 8, 14));
    query.bindValue(QStringLiteral(":address"), test);
    query.bindValue(QStringLiteral(":phone"), test);
    query.bindValue(QStringLiteral(":email"), test);
    if (exec_prepared(query, prepared) || failed_with(query, unique_violation))
        return true;
    report_query_failure(QStringLiteral("Не удалось добавить нового пациента: "), query.lastError());
    return false;
}

// Inserts in foreign key order: contents, study, then pictures. Each row that exists counts as
// done, so a run that stopped halfway is completed by the next one. Patient (0, 0), doctor (0, 0)
// and study type 1 must be present beforehand.
bool database::add_test_act()
{
    QSqlQuery query(working_connection());
    // act_contents in table order: key, history, the four classes, then each
    // finding flag with its optional grade.
    bool prepared = query.prepare(QStringLiteral("INSERT INTO act_contents VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // A QVariant with a type but no value is bound as SQL NULL, which keeps the position of an
    // absent grade filled.
    const QVariant no_grade(QVariant::String);
    // Forty values for forty placeholders and forty columns: 5 for key and history numbers, 8
    // texts, 4 classes, 11 flag and grade pairs, and a last flag without a grade. Adding or
    // dropping one means changing the placeholders as well.
    const QVariantList contents = {
        0, 0, 3, 1, QDate(2019, 11, 7),
        QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2:Тест"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("4"),
        QStringLiteral("cylindrical"), QStringLiteral("hypertrophied"), QStringLiteral("satisfactory"),
        QStringLiteral("non-visible"),
        false, no_grade,                       // target_area
        false, no_grade,                       // open_glands
        false, no_grade,                       // retention_cysts
        false, no_grade,                       // blood_vessels
        false, no_grade,                       // keratosis
        true, QStringLiteral("fine"),          // mosaic
        false, no_grade,                       // punctuation
        false, no_grade,                       // acetowhite_epithelium
        true, QStringLiteral("large"),         // ectopy
        false, no_grade,                       // abnormal_epithelium
        false, no_grade,                       // iodine_negative_area
        true,                                  // endometriosis
    };
    for (int i = 0; i < contents.size(); ++i)
        query.bindValue(i, contents.at(i));
    if (!exec_prepared(query, prepared) && !failed_with(query, unique_violation)) {
        report_query_failure(QStringLiteral("Не удалось добавить данные колпоскопии нового исследования: "),
                             query.lastError());
        return false;
    }

    prepared = query.prepare(QStringLiteral(
        "INSERT INTO acts (id, src, incoming_diagnosis, outgoing_diagnosis, conclusion, recommendations, note, "
        "id_type, id_patient, src_patient, id_doctor, src_doctor, id_contents, src_contents, date) VALUES "
        "(:id, :src, :incoming, :outgoing, :conclusion, :recommendations, :note, :id_type, :id_patient, "
        ":src_patient, :id_doctor, :src_doctor, :id_contents, :src_contents, :date)"));
    const QString test = QStringLiteral("Тест");
    query.bindValue(QStringLiteral(":id"), 0);
    query.bindValue(QStringLiteral(":src"), 0);
    query.bindValue(QStringLiteral(":incoming"), test);
    query.bindValue(QStringLiteral(":outgoing"), test);
    query.bindValue(QStringLiteral(":conclusion"), test);
    query.bindValue(QStringLiteral(":recommendations"), test);
    query.bindValue(QStringLiteral(":note"), test);
    // No insert here creates this type. If type_act has no row 1, the foreign key fails, and that
    // is reported rather than taken as done.
    query.bindValue(QStringLiteral(":id_type"), 1);
    query.bindValue(QStringLiteral(":id_patient"), 0);
    query.bindValue(QStringLiteral(":src_patient"), 0);
    query.bindValue(QStringLiteral(":id_doctor"), 0);
    query.bindValue(QStringLiteral(":src_doctor"), 0);
    query.bindValue(QStringLiteral(":id_contents"), 0);
    query.bindValue(QStringLiteral(":src_contents"), 0);
    query.bindValue(QStringLiteral(":date"), QDate(2019, 11, 20));
    if (!exec_prepared(query, prepared) && !failed_with(query, unique_violation)) {
        report_query_failure(QStringLiteral("Не удалось добавить новое исследование: "), query.lastError());
        return false;
    }
    query.finish();

    for (int n = 0; n < 7; ++n) {
        if (!insert_test_picture(n))
            return false;
    }
    return true;
}

// Asks for the row first, so a normal start does not load and encode pictures that are stored
// already. n must be 0 to 6, the range of test_pictures.
bool database::insert_test_picture(int n)
{
    const QString failure = QStringLiteral("Не удалось добавить новое изображение: ");
    QSqlQuery query(working_connection());
    bool prepared = query.prepare(QStringLiteral("SELECT id, src FROM pictures WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), n);
    query.bindValue(QStringLiteral(":src"), 0);
    if (!exec_prepared(query, prepared)) {
        report_query_failure(failure, query.lastError());
        return false;
    }
    if (query.next())
        return true;
    query.finish();

    QImage picture(orvanta::program_file(QStringLiteral("test_imgs/%1.JPG").arg(n)));
    // Falls back from the numbered picture to the no-image file and then to a drawn one, so p_1
    // and icon, both NOT NULL, get an image.
    if (picture.isNull())
        picture.load(orvanta::program_file(QStringLiteral("no_image.jpeg")));
    if (picture.isNull())
        picture = placeholder_picture();
    // Fits the picture into 150 by 150 without distortion; the 320 by 240 placeholder becomes 150
    // by 112.
    const QImage icon = picture.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation);

    const test_picture &shot = test_pictures[n];
    const QDateTime taken(QDate(2019, 11, 20), shot.time);
    // Picture 0 is named "2019-11-20 11-31-17_022". Picture 6 has the same time as picture 5, and
    // only the suffix "_filtered" tells their names apart.
    QString name = taken.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
    if (shot.filtered)
        name += QStringLiteral("_filtered");

    prepared =
        query.prepare(QStringLiteral("INSERT INTO pictures (id, id_act, date_time, name, p_1, parts_count, icon, src, "
                                     "src_act) VALUES (:id, :id_act, :date_time, :name, :p_1, :parts_count, :icon, "
                                     ":src, :src_act)"));
    query.bindValue(QStringLiteral(":id"), n);
    query.bindValue(QStringLiteral(":id_act"), 0);
    query.bindValue(QStringLiteral(":date_time"), taken);
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":p_1"), encode_jpeg(picture));
    // The whole picture goes into p_1, so the count is 1 and p_2 to p_32 stay NULL.
    query.bindValue(QStringLiteral(":parts_count"), 1);
    query.bindValue(QStringLiteral(":icon"), encode_jpeg(icon));
    query.bindValue(QStringLiteral(":src"), 0);
    query.bindValue(QStringLiteral(":src_act"), 0);
    if (exec_prepared(query, prepared) || failed_with(query, unique_violation))
        return true;
    report_query_failure(failure, query.lastError());
    return false;
}

// Stores the records of the ini file under their own numbers as ids, then applies the display
// names. Without a readable file there are no keys, so only the names are applied and the result
// is still true.
bool database::seed_atlas_examples()
{
    QSettings examples(orvanta::program_file(QStringLiteral("atlas_examples/descriptions.ini")), QSettings::IniFormat);
    // Set before the first value is read, so that non-ASCII text is decoded as UTF-8.
    examples.setIniCodec("UTF-8");
    QSqlQuery query(working_connection());

    // The number of keys serves as an upper bound for the record numbers: three records of four
    // keys give 12 rounds, and rounds 3 to 11 find no name and are skipped. allKeys() lists only
    // the open group, so each round must close its group before the condition is tested again.
    for (int n = 0; n < examples.allKeys().size(); ++n) {
        examples.beginGroup(QStringLiteral("record_%1").arg(n));
        const QString img_id = examples.value(QStringLiteral("img_id")).toString();
        const QString name = examples.value(QStringLiteral("name")).toString();
        const QString description = examples.value(QStringLiteral("description")).toString();
        QString atlas = examples.value(QStringLiteral("atlas")).toString();
        examples.endGroup();
        if (atlas.isEmpty())
            atlas = QString::fromUtf8(built_in_atlas_names[0]);
        if (name.isEmpty())
            continue;

        QImage picture;
        // The picture name comes from a shipped file; keep it inside the folder.
        if (!img_id.isEmpty() && !img_id.contains(QLatin1Char('/')) && !img_id.contains(QLatin1Char('\\')))
            picture.load(orvanta::program_file(QStringLiteral("atlas_examples/") + img_id + QStringLiteral(".JPG")));
        if (picture.isNull())
            picture.load(QStringLiteral(":/icons/icons/no_image.jpeg"));
        if (picture.isNull())
            picture = placeholder_picture();

        // The second built-in name gives 2. A name that is not built in keeps 0, which
        // sync_atlas_names never touches, so such a record keeps the atlas name from its file.
        int atlas_number = 0;
        for (int i = 0; i < atlas_count; ++i) {
            if (atlas == QString::fromUtf8(built_in_atlas_names[size_t(i)]))
                atlas_number = i + 1;
        }

        bool prepared =
            query.prepare(QStringLiteral("INSERT INTO atlas (id, src, index, diagnosis_name, description, atlas_name, "
                                         "atlas_number, picture) VALUES (:id, :src, :index, :diagnosis_name, "
                                         ":description, :atlas_name, :atlas_number, :picture)"));
        query.bindValue(QStringLiteral(":id"), n);
        query.bindValue(QStringLiteral(":src"), 0);
        query.bindValue(QStringLiteral(":index"), img_id);
        query.bindValue(QStringLiteral(":diagnosis_name"), name);
        query.bindValue(QStringLiteral(":description"), description);
        query.bindValue(QStringLiteral(":atlas_name"), atlas);
        query.bindValue(QStringLiteral(":atlas_number"), atlas_number);
        query.bindValue(QStringLiteral(":picture"), encode_jpeg(picture));
        if (!exec_prepared(query, prepared) && !failed_with(query, unique_violation)) {
            report_query_failure(QStringLiteral("Не удалось создать базу данных Corvessa atlas: "), query.lastError());
            end_progress();
            return false;
        }
    }
    // Runs after the inserts, so new rows also take the names from the settings.
    sync_atlas_names(query);
    return true;
}

// Makes atlas_name follow the settings file, matching rows by atlas_number. A renamed atlas thus
// keeps its rows, and rows added under the built-in name are brought into line.
void database::sync_atlas_names(QSqlQuery &query)
{
    orvanta::IniFile settings(settings_file_path());
    settings.beginGroup(QStringLiteral("db_settings"));
    for (int i = 0; i < atlas_count; ++i) {
        const QString key = QStringLiteral("atlas%1").arg(i + 1);
        // For i = 0 the key is "atlas1" and the rows are those numbered 1. A missing key falls
        // back to the built-in name, which is written back, so the settings then hold an entry for
        // each atlas.
        const QString display_name = settings.value(key, QString::fromUtf8(built_in_atlas_names[size_t(i)])).toString();
        settings.setValue(key, display_name);
        bool prepared = query.prepare(
            QStringLiteral("UPDATE atlas SET atlas_name = :atlas_name WHERE atlas_number = :atlas_number"));
        query.bindValue(QStringLiteral(":atlas_name"), display_name);
        query.bindValue(QStringLiteral(":atlas_number"), i + 1);
        exec_prepared(query, prepared);
    }
    settings.endGroup();
    settings.sync();
}
