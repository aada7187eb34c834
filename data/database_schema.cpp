/*
 * Builds the PostgreSQL text that creates the two local databases; nothing is executed here, and
 * the functions share no state. The caller has to run the results in dependency order: a database
 * first, then enum types and sequences, then the leading tables, the trailing tables and last the
 * capture id upgrades. The order inside each table list matters too, because a foreign key needs
 * its target table to exist. Most table and sequence statements can be repeated, while those
 * without IF NOT EXISTS fail once their object is there, which the caller has to expect.
 */
#include "database_schema.h"

namespace schema {

// The name needs its double quotes because of the space and the capital, and a connection must use
// exactly this spelling. PostgreSQL has no IF NOT EXISTS for CREATE DATABASE and refuses the
// statement inside a transaction block.
QString create_atlas_database()
{
    return QStringLiteral("CREATE DATABASE \"Corvessa atlas\"");
}

// IF NOT EXISTS leaves an older atlas table as it is, so its later columns are added here. On a
// table from create_atlas_table both statements fail with a duplicate column error. They are
// separate so that a column already present does not keep the other from being added. Names and
// types must match create_atlas_table.
QStringList atlas_column_upgrades()
{
    return {QStringLiteral("ALTER TABLE public.atlas ADD COLUMN atlas_number integer"),
            QStringLiteral("ALTER TABLE public.atlas ADD COLUMN atlas_name text")};
}

// Must run before create_atlas_table: the regclass cast in the id default is resolved when the
// table is created.
QString create_atlas_sequence()
{
    return QStringLiteral("CREATE SEQUENCE IF NOT EXISTS atlas_id_seq");
}

// The key is the pair (id, src), so two nodes may both hold id 5. The id default applies only to
// inserts that leave the id out; seed_atlas_examples writes its own ids and so does not advance
// the sequence.
QString create_atlas_table()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS public.atlas ("
        " id bigint NOT NULL DEFAULT nextval('atlas_id_seq'::regclass),"
        " src smallint NOT NULL DEFAULT 0,"
        " index text,"
        " diagnosis_name text NOT NULL,"
        " atlas_number integer,"
        " atlas_name text,"
        " description text,"
        " picture bytea,"
        " CONSTRAINT atlas_pkey PRIMARY KEY (id, src))");
}

// Quoted for the same reason as the atlas database name.
QString create_main_database()
{
    return QStringLiteral("CREATE DATABASE \"Corvessa Orvanta\"");
}

// PostgreSQL has no IF NOT EXISTS for CREATE TYPE, so on a database that has these types each
// statement fails with a duplicate object error. Editing a label list here therefore does not
// change an existing database; that takes ALTER TYPE. Inserts must use the labels letter for
// letter. Some types serve several columns: size grades four findings in act_contents and
// pattern_class three, so a new label becomes valid in all of them.
QList<statement> enum_types()
{
    // The statements keep only this pointer. A string literal lives for the whole program, so it
    // stays valid after the return.
    const char *caption = "Проверяется наличие необходимых типов данных...";
    return {
        {caption, QStringLiteral("CREATE TYPE user_role AS ENUM ('administrator', 'head doctor', 'doctor')")},
        {caption, QStringLiteral("CREATE TYPE sex AS ENUM ('male', 'female')")},
        {caption, QStringLiteral("CREATE TYPE form_class AS ENUM ('cylindrical', 'conical')")},
        {caption, QStringLiteral("CREATE TYPE colposcopy_class AS ENUM ('satisfactory', 'unsatisfactory')")},
        {caption, QStringLiteral("CREATE TYPE hypertrophy AS ENUM ('hypertrophied', 'not hypertrophied')")},
        {caption, QStringLiteral("CREATE TYPE junction_class AS ENUM ('visible', 'non-visible')")},
        {caption, QStringLiteral("CREATE TYPE size AS ENUM ('small', 'large')")},
        {caption, QStringLiteral("CREATE TYPE vessels_class AS ENUM ('typical', 'atypical')")},
        {caption, QStringLiteral("CREATE TYPE pattern_class AS ENUM ('fine', 'coarse')")},
        {caption, QStringLiteral("CREATE TYPE thickness_class AS ENUM ('thick', 'thin')")},
        {caption, QStringLiteral("CREATE TYPE differentation AS ENUM ('clear', 'unclear')")},
        {caption, QStringLiteral("CREATE TYPE keratinization AS ENUM ('keratinized', 'non-keratinized')")},
        {caption, QStringLiteral("CREATE TYPE specialist_class AS ENUM ('ophthalmologist', 'gynecologist', 'dermatologist')")},
    };
}

// Each name is used in the id default of the matching table, so these run before both table lists.
// The sequences count in bigint, but the columns may be narrower: type_act.id is smallint, and an
// insert fails once nextval() passes 32767.
QList<statement> sequences()
{
    return {
        {"Проверяется начальная нумерация таблицы acts...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS acts_id_seq")},
        {"Проверяется начальная нумерация таблицы patients...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS patients_id_seq")},
        {"Проверяется начальная нумерация таблицы doctors...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS doctors_id_seq")},
        {"Проверяется начальная нумерация таблицы pictures...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS pictures_id_seq")},
        {"Проверяется начальная нумерация таблицы video_previews...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS video_previews_id_seq")},
        {"Проверяется начальная нумерация таблицы type_act...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS type_act_id_seq")},
        {"Проверяется начальная нумерация таблицы act_contents...", QStringLiteral("CREATE SEQUENCE IF NOT EXISTS act_contents_id_seq")},
    };
}

// These tables come first because the trailing ones refer to them, and doctors precedes patients
// for the same reason. type_act is keyed by id alone, without src, so a type id has one meaning
// for all nodes.
QList<statement> leading_tables()
{
    // login is unique across all src values, so a clash of logins raises the same error code as a
    // clash of keys. A patient stored without a doctor gets the default (0, 0), which the foreign
    // key checks, so that doctor must exist first. Deleting a doctor cascades to the doctor's
    // patients and from there to their acts and pictures.
    return {
        {"Проверяется наличие таблицы doctors...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.doctors ("
                        " id integer NOT NULL DEFAULT nextval('doctors_id_seq'::regclass),"
                        " src smallint NOT NULL,"
                        " name text NOT NULL,"
                        " surname text NOT NULL,"
                        " second_name text,"
                        " profession specialist_class NOT NULL,"
                        " institution text NOT NULL,"
                        " contact text,"
                        " password text NOT NULL,"
                        " login text NOT NULL,"
                        " role user_role NOT NULL DEFAULT 'doctor',"
                        " id_master integer NOT NULL DEFAULT 0,"
                        " src_master smallint NOT NULL DEFAULT 0,"
                        " CONSTRAINT doctors_pkey PRIMARY KEY (id, src),"
                        " CONSTRAINT login_unique UNIQUE (login))")},
        {"Проверяется наличие таблицы patients...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.patients ("
                        " id integer NOT NULL DEFAULT nextval('patients_id_seq'::regclass),"
                        " src smallint NOT NULL,"
                        " name text NOT NULL,"
                        " surname text NOT NULL,"
                        " middle_name text,"
                        " sex sex NOT NULL,"
                        " birth date NOT NULL,"
                        " address text,"
                        " phone text,"
                        " email text,"
                        " id_doctor integer NOT NULL DEFAULT 0,"
                        " src_doctor smallint NOT NULL DEFAULT 0,"
                        " CONSTRAINT patient_doctor FOREIGN KEY (id_doctor, src_doctor)"
                        "  REFERENCES public.doctors (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE,"
                        " CONSTRAINT patients_pkey PRIMARY KEY (id, src))")},
        {"Проверяется наличие таблицы type_act...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.type_act ("
                        " id smallint NOT NULL DEFAULT nextval('type_act_id_seq'::regclass),"
                        " name text NOT NULL,"
                        " CONSTRAINT type_act_pkey PRIMARY KEY (id))")},
    };
}

namespace {

QString picture_parts()
{
    QString parts;
    // Gives " p_2 bytea," up to " p_32 bytea,", 31 nullable columns. p_1 is written out in the
    // table text because it alone is NOT NULL. The last comma stays, since parts_count follows it.
    for (int i = 2; i <= 32; ++i)
        parts += QStringLiteral(" p_%1 bytea,").arg(i);
    return parts;
}

} // namespace

// act_contents precedes acts, and acts precedes pictures, following their foreign keys. Deleting
// an act_contents row removes its act, but deleting an act leaves the contents row, because the
// reference points only one way.
QList<statement> trailing_tables()
{
    // add_test_act fills act_contents by position without naming columns, so inserting or moving a
    // column here shifts its values. A finding flag and its nullable grade are not tied by any
    // constraint. In pictures, picture_act lacks MATCH FULL, unlike the other keys: a picture with
    // a null id_act or src_act passes unchecked and can exist without a study. parts_count goes
    // with the numbered parts; a picture held in p_1 alone has 1.
    return {
        {"Проверяется наличие таблицы act_contents...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.act_contents ("
                        " id bigint NOT NULL DEFAULT nextval('act_contents_id_seq'::regclass),"
                        " src smallint NOT NULL,"
                        " births_num smallint NOT NULL DEFAULT 0,"
                        " abortions_num smallint NOT NULL DEFAULT 0,"
                        " menstruation_date date NOT NULL,"
                        " complaints text,"
                        " habbits text,"
                        " drugs text,"
                        " sti text,"
                        " pathologies text,"
                        " surveys text,"
                        " contraception text,"
                        " treatment text,"
                        " cervix_form form_class NOT NULL,"
                        " cervix_state hypertrophy NOT NULL,"
                        " colposcopy_class colposcopy_class NOT NULL,"
                        " colposcopy_junction junction_class NOT NULL,"
                        " target_area boolean NOT NULL DEFAULT FALSE,"
                        " target_area_size size,"
                        " open_glands boolean NOT NULL DEFAULT FALSE,"
                        " open_glands_state keratinization,"
                        " retention_cysts boolean NOT NULL DEFAULT FALSE,"
                        " retention_cysts_size size,"
                        " blood_vessels boolean NOT NULL DEFAULT FALSE,"
                        " blood_vessels_type vessels_class,"
                        " keratosis boolean NOT NULL DEFAULT FALSE,"
                        " keratosis_thickness thickness_class,"
                        " mosaic boolean NOT NULL DEFAULT FALSE,"
                        " mosaic_class pattern_class,"
                        " punctuation boolean NOT NULL DEFAULT FALSE,"
                        " punctuation_class pattern_class,"
                        " acetowhite_epithelium boolean NOT NULL DEFAULT FALSE,"
                        " acetowhite_epithelium_class pattern_class,"
                        " ectopy boolean NOT NULL DEFAULT FALSE,"
                        " ectopy_area_size size,"
                        " abnormal_epithelium boolean NOT NULL DEFAULT FALSE,"
                        " abnormal_epithelium_differentation differentation,"
                        " iodine_negative_area boolean NOT NULL DEFAULT FALSE,"
                        " iodine_negative_area_size size,"
                        " endometriosis boolean NOT NULL DEFAULT FALSE,"
                        " CONSTRAINT act_contents_pkey PRIMARY KEY (id, src))")},
        {"Проверяется наличие таблицы acts...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.acts ("
                        " id bigint NOT NULL DEFAULT nextval('acts_id_seq'::regclass),"
                        " src smallint NOT NULL DEFAULT 0,"
                        " incoming_diagnosis text NOT NULL,"
                        " outgoing_diagnosis text,"
                        " conclusion text,"
                        " recommendations text,"
                        " note text,"
                        " id_type smallint NOT NULL,"
                        " id_patient integer NOT NULL,"
                        " src_patient smallint NOT NULL,"
                        " id_doctor integer NOT NULL DEFAULT 0,"
                        " src_doctor smallint NOT NULL DEFAULT 0,"
                        " id_contents bigint NOT NULL,"
                        " src_contents smallint NOT NULL,"
                        " date date NOT NULL,"
                        " CONSTRAINT acts_pkey PRIMARY KEY (id, src),"
                        " CONSTRAINT act_patient FOREIGN KEY (id_patient, src_patient)"
                        "  REFERENCES public.patients (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE,"
                        " CONSTRAINT act_contents FOREIGN KEY (id_contents, src_contents)"
                        "  REFERENCES public.act_contents (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE,"
                        " CONSTRAINT act_type FOREIGN KEY (id_type)"
                        "  REFERENCES public.type_act (id) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE,"
                        " CONSTRAINT act_doctor FOREIGN KEY (id_doctor, src_doctor)"
                        "  REFERENCES public.doctors (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE)")},
        {"Проверяется наличие таблицы pictures...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.pictures ("
                        " id bigint NOT NULL DEFAULT nextval('pictures_id_seq'::regclass),"
                        " src smallint NOT NULL,"
                        " id_serie bigint DEFAULT -1,"
                        " id_act bigint,"
                        " src_act smallint,"
                        " date_time timestamp without time zone NOT NULL,"
                        " name text NOT NULL,"
                        " p_1 bytea NOT NULL,")
             + picture_parts()
             + QStringLiteral(" parts_count smallint NOT NULL,"
                              " icon bytea NOT NULL,"
                              " id_doctor integer NOT NULL DEFAULT 0,"
                              " src_doctor smallint NOT NULL DEFAULT 0,"
                              " description text,"
                              " CONSTRAINT pictures_pkey PRIMARY KEY (id, src),"
                              " CONSTRAINT picture_act FOREIGN KEY (id_act, src_act)"
                              "  REFERENCES public.acts (id, src) ON UPDATE CASCADE ON DELETE CASCADE,"
                              " CONSTRAINT picture_doctor FOREIGN KEY (id_doctor, src_doctor)"
                              "  REFERENCES public.doctors (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE)")},
        {"Проверяется наличие таблицы video_previews...",
         QStringLiteral("CREATE TABLE IF NOT EXISTS public.video_previews ("
                        " id bigint NOT NULL DEFAULT nextval('video_previews_id_seq'::regclass),"
                        " name text NOT NULL,"
                        " date_time timestamp without time zone,"
                        " icon bytea NOT NULL,"
                        " filepath text NOT NULL,"
                        " id_doctor integer NOT NULL DEFAULT 0,"
                        " src_doctor smallint NOT NULL DEFAULT 0,"
                        " CONSTRAINT video_previews_pkey PRIMARY KEY (id),"
                        " CONSTRAINT video_previews_doctor FOREIGN KEY (id_doctor, src_doctor)"
                        "  REFERENCES public.doctors (id, src) MATCH FULL ON UPDATE CASCADE ON DELETE CASCADE)")},
    };
}

// Needs pictures and video_previews to exist, and each column must come before its index. Rows
// from before the upgrade get NULL, and a PostgreSQL unique index accepts many NULLs, so they do
// not collide. Each statement can be repeated.
QStringList capture_id_upgrades()
{
    return {QStringLiteral("ALTER TABLE public.pictures ADD COLUMN IF NOT EXISTS capture_id uuid"),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS pictures_capture_id ON public.pictures (capture_id)"),
            QStringLiteral("ALTER TABLE public.video_previews ADD COLUMN IF NOT EXISTS capture_id uuid"),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS video_previews_capture_id ON public.video_previews (capture_id)")};
}

} // namespace schema
