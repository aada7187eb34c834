// The record table models and the search proxies of the pages, on rows made
// here: the filter tables, the letter case and wildcards, the date sort, the
// users tint, and the hand-over of rows from another thread. Every model and
// proxy is watched by QAbstractItemModelTester.

#include "atlas_sort_filter_proxy_model.h"
#include "atlas_table_model.h"
#include "doctor_sort_filter_proxy_model.h"
#include "doctor_sql_table_model.h"
#include "globals.h"
#include "patient_sort_filter_proxy_model.h"
#include "patients_table_model.h"
#include "studies_table_model.h"
#include "test_users.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDate>
#include <QThread>
#include <QtTest>

namespace {

using Tester = QAbstractItemModelTester;
const auto qt_test_mode = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Cells stand in table column order, so tests read the surname at column 3 and the birth date at
// column 6. Each row gets src 1, and a row made here has the key (id, 1).
RecordTableModel::Row patient(int id, const QString &name, const QString &surname, const QString &middle,
                              const QDate &birth, const QString &address)
{
    return {id, 1, name, surname, middle, QStringLiteral("female"), birth, address, QStringLiteral("+7"),
            QStringLiteral("e@x.org"), 10, 1};
}

// Counts the queued calls delivered in this thread: those to `expected` go
// on, any other is counted as stray and not run, so a call that outlived its
// model fails the test instead of touching freed memory.
class QueuedCallWatch : public QObject
{
public:
    // The expected object must outlive the watch or at least stay distinct, since it is recognised
    // by its address alone.
    explicit QueuedCallWatch(QObject *expected)
        : expected_(expected)
    {
        // A filter on the application object sees an event before its receiver does, so one watch
        // covers the calls to every object of the main thread.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedCallWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    int delivered = 0;
    int stray = 0;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Queued invocations travel as MetaCall events. Timers, paints and other events pass
        // through uncounted.
        if (event->type() != QEvent::MetaCall)
            return false;
        if (receiver == expected_) {
            ++delivered;
            // Returning false lets Qt deliver the call, so the expected model really changes and
            // its row count can be checked afterwards.
            return false;
        }
        ++stray;
        // Returning true ends the delivery here, so the receiver's code never runs.
        return true;
    }

private:
    QObject *expected_;
};

// The rows are built to tell the filters apart. "Ивановская" in the third address makes that row
// match "ива" without an Иванов surname, "Ивовна" comes close but does not, ids 1 and 13 separate
// a contained "1" from "1?", and the last address holds wildcard characters as plain data.
RecordTableModel::Rows patients()
{
    return {
        patient(1, QStringLiteral("Мария"), QStringLiteral("Иванова"), QStringLiteral("Петровна"), QDate(1990, 2, 1),
                QStringLiteral("ул. Ленина, 5")),
        patient(2, QStringLiteral("Ольга"), QStringLiteral("Иванов"), QStringLiteral("Игоревна"), QDate(1990, 1, 31),
                QStringLiteral("пр. Мира, 12")),
        patient(13, QStringLiteral("Анна"), QStringLiteral("Смирнова"), QString(), QDate(2026, 12, 24),
                QStringLiteral("Ивановская, 1")),
        patient(24, QStringLiteral("Елена"), QStringLiteral("Кузнецова"), QStringLiteral("Ивовна"), QDate(2026, 12, 1),
                QString()),
        patient(35, QStringLiteral("Ия"), QStringLiteral("Ли"), QStringLiteral("Ан"), QDate(1975, 6, 12),
                QStringLiteral("[1]*?")),
    };
}

// Thirteen cells in table order. The login at column 9 is derived from the surname in lower case,
// and the last two cells name the master's id and src.
RecordTableModel::Row doctor(int id, int src, const QString &name, const QString &surname, const QString &second,
                             const QString &profession, const QString &institution, const QString &role, int id_master,
                             int src_master)
{
    return {id, src, name, surname, second, profession, institution, QStringLiteral("тел."), QStringLiteral("digest"),
            surname.toLower(), role, id_master, src_master};
}

// Id 10 occurs under src 1 and src 2, so code that compares ids without the src mixes up two
// users. Васина's master (12, 2) has no row here, although her own id is also 12.
RecordTableModel::Rows doctors()
{
    return {
        doctor(0, 0, QStringLiteral("Admin"), QStringLiteral("Admin"), QString(), QStringLiteral("gynecologist"),
               QStringLiteral("Admin"), QStringLiteral("administrator"), 0, 0),
        doctor(1, 0, QStringLiteral("Test doctor"), QStringLiteral("Test doctor"), QString(),
               QStringLiteral("gynecologist"), QStringLiteral("Test"), QStringLiteral("doctor"), 0, 0),
        doctor(10, 1, QStringLiteral("Анна"), QStringLiteral("Аксёнова"), QStringLiteral("Петровна"),
               QStringLiteral("gynecologist"), QStringLiteral("Клиника *1*"), QStringLiteral("head doctor"), 0, 0),
        doctor(11, 1, QStringLiteral("Борис"), QStringLiteral("Белов"), QString(), QStringLiteral("dermatologist"),
               QStringLiteral("Клиника 2"), QStringLiteral("doctor"), 10, 1),
        doctor(12, 1, QStringLiteral("Вера"), QStringLiteral("Васина"), QString(), QStringLiteral("ophthalmologist"),
               QStringLiteral("Поликлиника"), QStringLiteral("doctor"), 12, 2),
        doctor(10, 2, QStringLiteral("Дина"), QStringLiteral("Дубова"), QString(), QStringLiteral("gynecologist"),
               QStringLiteral("Другая"), QStringLiteral("doctor"), 0, 0),
    };
}

// The last row holds typed null variants for the atlas number and name, so the search also meets
// cells without a value.
RecordTableModel::Rows atlas()
{
    return {
        {0, 0, QStringLiteral("1"), QStringLiteral("Эктопия цилиндрического эпителия"), 1, QStringLiteral("Атлас 1")},
        {1, 0, QStringLiteral("2"), QStringLiteral("Зона трансформации"), 1, QStringLiteral("Атлас 1")},
        {12, 3, QStringLiteral("A*b"), QStringLiteral("ЛЕЙКОПЛАКИЯ"), 2, QStringLiteral("Атлас 2")},
        {21, 3, QStringLiteral("x"), QStringLiteral("Полип"), QVariant(QVariant::Int), QVariant(QVariant::String)},
    };
}

// The values of one column of the proxy, in its order.
QStringList shown(const QAbstractItemModel &model, int column)
{
    // Reads the display role through the model's own indexes, so a proxy gives only its accepted
    // rows, in sorted order, with dates already formatted.
    QStringList values;
    for (int r = 0; r < model.rowCount(); ++r)
        values << model.index(r, column).data().toString();
    return values;
}

QStringList headers(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c)
        texts << model.headerData(c, Qt::Horizontal).toString();
    return texts;
}

using test_users::user;

// A table model of the given rows behind a page's search proxy, filtered by
// text in one column; both are watched by a tester.
template <typename Model, typename Proxy> struct searched_table
{
    // Members are destroyed in reverse order, so each tester goes before the model it watches and
    // the proxy goes before its source. Reordering these fields would break that.
    Model model;
    Tester model_tester{&model, qt_test_mode};
    Proxy proxy;
    Tester proxy_tester{&proxy, qt_test_mode};

    // The testers are attached before this body runs, so they also check the signals of filling,
    // attaching and filtering. The text comes last, so the proxy first holds all rows and then has
    // to drop the ones that do not match.
    searched_table(const RecordTableModel::Rows &rows, int index, const QString &text)
    {
        model.set_rows(rows);
        proxy.setSourceModel(&model);
        proxy.setFilterIndex(index);
        proxy.setFilterText(text);
    }
};

} // namespace

class TestRecordModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row as well as after each test, so a user set for one case
    // cannot colour the rows of the next.
    void cleanup() { current_user.reset_to_nobody(); }

    // ---- patients --------------------------------------------------------------

    void patient_search_data()
    {
        // The index is the entry in the page's search list, not a table column: 0 is all columns,
        // then come id, surname, name, middle name, birth date and address. Surname is therefore
        // index 2 here but column 3 in the model.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("surnames");
        const QStringList all{"Иванова", "Иванов", "Смирнова", "Кузнецова", "Ли"};
        QTest::newRow("empty text, all columns") << 0 << "" << all;
        QTest::newRow("empty text, surname") << 2 << "" << all;
        QTest::newRow("empty text, index past the table") << 42 << "" << all;
        // "Смирнова" is found through her address "Ивановская, 1". "Кузнецова" stays out because
        // "Ивовна" has no "ива" in it.
        QTest::newRow("lower case found upper-cased") << 0 << "ива" << QStringList{"Иванова", "Иванов", "Смирнова"};
        QTest::newRow("surname contains ОВ") << 2 << "ОВ" << QStringList{"Иванова", "Иванов", "Смирнова", "Кузнецова"};
        // Once a wildcard is present the pattern must cover the whole cell, so "Иванова" fails on
        // its last letter, although plain "ОВ" finds it.
        QTest::newRow("surname wildcard *ОВ: whole cell") << 2 << "*ОВ" << QStringList{"Иванов"};
        // Each question mark stands for exactly one character: "Иванова" has one after "ванов",
        // while "Иванов" has none.
        QTest::newRow("surname wildcard ?ванов?") << 2 << "?ванов?" << QStringList{"Иванова"};
        QTest::newRow("wildcard set [ИЛ]*") << 2 << "[ил]*" << QStringList{"Иванова", "Иванов", "Ли"};
        QTest::newRow("wildcard on all columns") << 0 << "*МИРА*" << QStringList{"Иванов"};
        // Ids are matched as text, so "1" is found in 1 and in 13. The wildcard "1?" of the next
        // case needs two characters and leaves 13 only.
        QTest::newRow("id column contains") << 1 << "1" << QStringList{"Иванова", "Смирнова"};
        QTest::newRow("id wildcard whole cell") << 1 << "1?" << QStringList{"Смирнова"};
        QTest::newRow("name") << 3 << "анна" << QStringList{"Смирнова"};
        QTest::newRow("middle name") << 4 << "ИВОВ" << QStringList{"Кузнецова"};
        // The dates match as the table shows them: "24.12.2026" and "01.12.2026" both contain
        // "12.2026".
        QTest::newRow("birth month and year, shown text") << 5 << "12.2026" << QStringList{"Смирнова", "Кузнецова"};
        QTest::newRow("birth, stored text is not searched") << 5 << "2026-12" << QStringList{};
        QTest::newRow("address") << 6 << "мира" << QStringList{"Иванов"};
        QTest::newRow("phone is not a searched column") << 0 << "+7" << QStringList{};
        QTest::newRow("nothing matches") << 0 << "ЯЯЯ" << QStringList{};
        // 7 is the first index after the address. Such an index accepts each row even with a text
        // that matches nothing.
        QTest::newRow("index past the table accepts") << 7 << "ЯЯЯ" << all;
    }

    void patient_search()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QStringList, surnames);

        searched_table<PatientsTableModel, PatientSortFilterProxyModel> table(patients(), index, text);
        // The patients' proxy keeps the text in upper case, so a caller that reads it back does
        // not get the letters as typed.
        QCOMPARE(table.proxy.filterText(), text.toUpper());
        QCOMPARE(shown(table.proxy, 3), surnames);
    }

    void patients_sort_by_birth_date()
    {
        PatientsTableModel model;
        model.set_rows(patients());
        PatientSortFilterProxyModel proxy;
        Tester proxy_tester(&proxy, qt_test_mode);
        proxy.setSourceModel(&model);
        // Sorting takes the table column, 6 for the birth date, whereas the filter index for the
        // same field is 5.
        proxy.sort(6, Qt::AscendingOrder);
        // By date, not by the shown text (which would put 01.02.1990 first).
        QCOMPARE(shown(proxy, 6), (QStringList{"12.06.1975", "31.01.1990", "01.02.1990", "01.12.2026", "24.12.2026"}));
        proxy.sort(6, Qt::DescendingOrder);
        QCOMPARE(shown(proxy, 6).first(), QStringLiteral("24.12.2026"));
        // Other columns sort as text.
        proxy.sort(3, Qt::AscendingOrder);
        // "Иванов" comes before "Иванова" because a text sorts ahead of a longer one that starts
        // with it.
        QCOMPARE(shown(proxy, 3), (QStringList{"Иванов", "Иванова", "Кузнецова", "Ли", "Смирнова"}));
    }

    void patients_model_shows_the_birth_date_day_first()
    {
        PatientsTableModel model;
        Tester tester(&model, qt_test_mode);
        // The second row gives 7 of the 12 cells, with a null middle name and a null birth date,
        // to check short and empty input together.
        model.set_rows({patient(1, "А", "Б", "В", QDate(1990, 2, 1), "Г"),
                        {2, 1, "Д", "Е", QVariant(QVariant::String), "male", QVariant(QVariant::Date)}});
        QCOMPARE(model.index(0, 6).data().toString(), QStringLiteral("01.02.1990"));
        // The edit role keeps the real QDate. Only the display role turns it into text, and a null
        // date becomes an empty text there.
        QCOMPARE(model.index(0, 6).data(Qt::EditRole).toDate(), QDate(1990, 2, 1));
        QCOMPARE(model.index(1, 6).data().toString(), QString());
        // A short row is padded to the twelve columns.
        QCOMPARE(model.columnCount(), 12);
        QVERIFY(!model.index(1, 11).data().isValid());
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    // ---- users -----------------------------------------------------------------

    void doctor_search_data()
    {
        // The search list puts surname at 3 and name at 4, the reverse of the table, where name is
        // column 2 and surname column 3. Institution is index 6, profession 7 and role 8.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("surnames");
        const QStringList all{"Admin", "Test doctor", "Аксёнова", "Белов", "Васина", "Дубова"};
        QTest::newRow("empty text") << 3 << "" << all;
        // "Поликлиника" contains "клиника" once both sides are in lower case, which is why Васина
        // is found too.
        QTest::newRow("all columns, upper case found lower-cased") << 0 << "КЛИНИКА" << QStringList{"Аксёнова", "Белов", "Васина"};
        // Taken literally, "*1*" occurs only in the institution "Клиника *1*". Read as a wildcard
        // it would also accept other rows with a 1 in a searched cell.
        QTest::newRow("asterisk is an ordinary character") << 0 << "*1*" << QStringList{"Аксёнова"};
        // Even "клиника *1*" has no "к" directly before an asterisk, so a literal search finds no
        // row, while a wildcard would find three.
        QTest::newRow("asterisk matches nothing else") << 6 << "к*" << QStringList{};
        QTest::newRow("question mark is ordinary") << 3 << "?" << QStringList{};
        QTest::newRow("id") << 1 << "1" << QStringList{"Test doctor", "Аксёнова", "Белов", "Васина", "Дубова"};
        // Only the user's own src counts: Васина's master has src 2, yet her row is not found.
        QTest::newRow("src") << 2 << "2" << QStringList{"Дубова"};
        QTest::newRow("surname") << 3 << "ова" << QStringList{"Аксёнова", "Дубова"};
        QTest::newRow("name") << 4 << "doctor" << QStringList{"Test doctor"};
        QTest::newRow("second name") << 5 << "петр" << QStringList{"Аксёнова"};
        QTest::newRow("institution") << 6 << "поли" << QStringList{"Васина"};
        // Professions and roles are searched as the table shows them.
        QTest::newRow("profession") << 7 << "дерма" << QStringList{"Белов"};
        // The stored role is "head doctor", so this match can come only from the translated text
        // on screen.
        QTest::newRow("role") << 8 << "главвр" << QStringList{"Аксёнова"};
        QTest::newRow("profession is not in all columns") << 0 << "дерма" << QStringList{};
        QTest::newRow("ё is not е") << 3 << "аксен" << QStringList{};
    }

    void doctor_search()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QStringList, surnames);

        searched_table<DoctorSqlTableModel, DoctorSortFilterProxyModel> table(doctors(), index, text);
        // This proxy folds to lower case, unlike the patients' proxy, which folds to upper case.
        QCOMPARE(table.proxy.filterText(), text.toLower());
        QCOMPARE(shown(table.proxy, 3), surnames);
    }

    void users_tint_by_rights_data()
    {
        QTest::addColumn<int>("user_id");
        QTest::addColumn<int>("user_src");
        QTest::addColumn<int>("role");
        QTest::addColumn<QList<bool>>("tinted");
        // Rows: admin (0,0), test doctor (1,0), A (10,1), B (11,1) by A,
        // C (12,1) by (12,2), D (10,2).
        // A built-in row only for its own user, who may change its password.
        QTest::newRow("built-in administrator: himself and every row of a node")
            << 0 << 0 << 0 << QList<bool>{true, false, true, true, true, true};
        // B's row names (10, 1) as master, so A's rights reach it. D shares the id 10 but has src
        // 2, and stays untinted.
        QTest::newRow("doctor A: himself and B") << 10 << 1 << 1 << QList<bool>{false, false, true, true, false, false};
        QTest::newRow("doctor B: himself") << 11 << 1 << 2 << QList<bool>{false, false, false, true, false, false};
        // The mirror case: user (10, 2) must not get B, whose master is (10, 1).
        QTest::newRow("D on node 2: himself only") << 10 << 2 << 2 << QList<bool>{false, false, false, false, false, true};
        // Role 0 alone does not open every row. This user has the same role as the built-in
        // administrator, yet gets only the row that names (12, 2) as its master, not the one of a
        // user on another node.
        QTest::newRow("master (12, 2), not on this table: his user C")
            << 12 << 2 << 0 << QList<bool>{false, false, false, false, true, false};
        QTest::newRow("the seeded test doctor: himself") << 1 << 0 << 2 << QList<bool>{false, true, false, false, false, false};
        // Several rows have (0, 0) as master. The user (-1, -1) equals neither that pair nor a
        // row's own key, so nothing is tinted.
        QTest::newRow("nobody") << -1 << -1 << 2 << QList<bool>{false, false, false, false, false, false};
    }

    void users_tint_by_rights()
    {
        QFETCH(int, user_id);
        QFETCH(int, user_src);
        QFETCH(int, role);
        QFETCH(QList<bool>, tinted);

        // The model takes the rights from this global user, so it has to be set before the cells
        // are read.
        current_user.set(user(user_id, user_src, role));
        DoctorSqlTableModel model;
        Tester tester(&model, qt_test_mode);
        model.set_rows(doctors());
        // A failed comparison leaves the test function, so the loop below cannot index past the
        // end of the expected list.
        QCOMPARE(model.rowCount(), tinted.size());
        for (int r = 0; r < model.rowCount(); ++r) {
            // The first, a middle and the last column stand for the whole row, as the tint must
            // not stop at single cells.
            for (int c : {0, 5, 12}) {
                const QVariant background = model.index(r, c).data(Qt::BackgroundRole);
                QCOMPARE(background.isValid(), tinted.at(r));
                if (tinted.at(r))
                    QCOMPARE(background.value<QBrush>().color(), QColor(230, 242, 242));
            }
            // Other roles are the stored values.
            QCOMPARE(model.index(r, 9).data().toString(), doctors().at(r).at(9).toString());
        }
        QCOMPARE(headers(model), (QStringList{"ID", "SRC", "Имя", "Фамилия", "Отчество", "Специализация", "Учреждение",
                                              "Контакты", "Пароль", "Логин", "Роль", "ID_m", "SRC_m"}));
    }

    // ---- atlas -----------------------------------------------------------------

    void atlas_search_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("diagnoses");
        const QStringList all{"Эктопия цилиндрического эпителия", "Зона трансформации", "ЛЕЙКОПЛАКИЯ", "Полип"};
        QTest::newRow("empty text") << 0 << "" << all;
        QTest::newRow("diagnosis, any case") << 0 << "лейко" << QStringList{"ЛЕЙКОПЛАКИЯ"};
        QTest::newRow("upper-case text") << 0 << "ЗОНА" << QStringList{"Зона трансформации"};
        // The index cell "A*b" matches letter for letter after case folding. The asterisk does not
        // stand for other text.
        QTest::newRow("asterisk is literal") << 0 << "a*b" << QStringList{"ЛЕЙКОПЛАКИЯ"};
        // Each hit comes from a different cell: index "2" in the second row, id 12 in the third,
        // id 21 in the fourth.
        QTest::newRow("id, src or index") << 0 << "2" << QStringList{"Зона трансформации", "ЛЕЙКОПЛАКИЯ", "Полип"};
        // Index 2 looks at the src alone, which is 3 for the last two rows. Their ids 12 and 21
        // play no part.
        QTest::newRow("src only") << 2 << "3" << QStringList{"ЛЕЙКОПЛАКИЯ", "Полип"};
        QTest::newRow("atlas name is not searched") << 0 << "атлас" << QStringList{};
    }

    void atlas_search()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QStringList, diagnoses);

        searched_table<AtlasTableModel, AtlasSortFilterProxyModel> table(atlas(), index, text);
        QCOMPARE(shown(table.proxy, 3), diagnoses);
        QCOMPARE(headers(table.model), (QStringList{"ID", "SRC", "Индекс", "Диагноз", "Номер Атласа", "Название Атласа"}));
    }

    void atlas_names_show_whole_as_tooltips()
    {
        AtlasTableModel model;
        model.set_rows(atlas());
        QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("Эктопия цилиндрического эпителия"));
        QCOMPARE(model.index(2, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("Атлас 2"));
        // Numbers need none.
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    }

    void patient_and_study_texts_show_whole_as_tooltips_data()
    {
        QTest::addColumn<QString>("table");
        // These are real table columns, not search list indexes, so the address is 7 here.
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("tooltip");
        QTest::newRow("name") << "patients" << 2 << QVariant(QStringLiteral("Мария"));
        QTest::newRow("surname") << "patients" << 3 << QVariant(QStringLiteral("Иванова"));
        QTest::newRow("middle name") << "patients" << 4 << QVariant(QStringLiteral("Петровна"));
        // The tooltip must be the formatted text. A tooltip handing out the raw QDate would fail
        // this comparison.
        QTest::newRow("birth date as shown") << "patients" << 6 << QVariant(QStringLiteral("01.02.1990"));
        QTest::newRow("address") << "patients" << 7 << QVariant(QStringLiteral("ул. Ленина, 5"));
        QTest::newRow("patient id needs none") << "patients" << 0 << QVariant();
        QTest::newRow("incoming diagnosis") << "studies" << 2 << QVariant(QStringLiteral("Эктопия шейки матки"));
        QTest::newRow("outgoing diagnosis") << "studies" << 3 << QVariant(QStringLiteral("Зона трансформации"));
        QTest::newRow("study date as shown") << "studies" << 14 << QVariant(QStringLiteral("20.11.2019"));
        QTest::newRow("study src needs none") << "studies" << 1 << QVariant();
    }

    void patient_and_study_texts_show_whole_as_tooltips()
    {
        // A narrow column on a small window cuts these short ("20.1…").
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QVariant, tooltip);
        PatientsTableModel patients_model;
        patients_model.set_rows(patients());
        StudiesTableModel studies_model;
        // Fifteen cells, so the study date lands at column 14, the one the "study date as shown"
        // case reads.
        studies_model.set_rows({{31, 2, QStringLiteral("Эктопия шейки матки"), QStringLiteral("Зона трансформации"),
                                 QString(), QString(), QString(), 1, 7, 1, 1, 1, 0, 0, QDate(2019, 11, 20)}});
        // The cast gives both branches the common base pointer type. Without it the conditional
        // would have two unrelated model pointers and would not compile.
        const QAbstractItemModel *model =
            table == QLatin1String("patients") ? static_cast<QAbstractItemModel *>(&patients_model) : &studies_model;
        // Comparing whole variants covers both kinds of case: an expected text, and an invalid
        // variant for a column without a tooltip.
        QCOMPARE(model->index(0, column).data(Qt::ToolTipRole), tooltip);
    }

    void search_follows_model_changes()
    {
        // "иван" in the surname accepts the first two of the five patients. From here on only the
        // source model is changed, and the proxy has to follow its signals without being filtered
        // again by the test.
        searched_table<PatientsTableModel, PatientSortFilterProxyModel> table(patients(), 2, QStringLiteral("иван"));
        PatientsTableModel &model = table.model;
        const PatientSortFilterProxyModel &proxy = table.proxy;
        QCOMPARE(proxy.rowCount(), 2);
        model.append_row(patient(40, "Н", "Иваненко", "О", QDate(2000, 1, 1), "П"));
        QCOMPARE(proxy.rowCount(), 3);
        // The new surname no longer matches, so replacing the row must take it out of the proxy
        // although it stays in the model.
        QVERIFY(model.replace_row(1, 1, patient(1, "Мария", "Петрова", "Петровна", QDate(1990, 2, 1), "")));
        QCOMPARE(shown(proxy, 3), (QStringList{"Иванов", "Иваненко"}));
        QVERIFY(model.remove_row(2, 1));
        QCOMPARE(shown(proxy, 3), QStringList{"Иваненко"});
        // The row has just been removed, so the same key now gives false. Replacing the unknown
        // key (2, 2) fails in the same way instead of adding a row.
        QVERIFY(!model.remove_row(2, 1));
        QVERIFY(!model.replace_row(2, 2, patient(2, "", "", "", QDate(), "")));
        // The key needs both parts.
        QCOMPARE(model.find_row(40, 1), 4);
        QCOMPARE(model.find_row(40, 2), -1);
    }

    // ---- hand-over from the worker's thread ------------------------------------

    void rows_posted_from_another_thread_arrive_in_order()
    {
        PatientsTableModel model;
        Tester tester(&model, qt_test_mode);
        QThread worker;
        // This object exists only to give the worker thread a receiver: a call queued to it runs
        // in the thread it was moved to. It has to be moved before the call is made.
        QObject in_worker;
        in_worker.moveToThread(&worker);
        worker.start();

        RecordTableModel::Row seen;
        // The blocking connection holds this thread until the lambda has returned. That keeps the
        // captured locals alive, makes it valid to read the snapshot afterwards, and ensures that
        // the main thread handles none of the posts in the meantime.
        QMetaObject::invokeMethod(
            &in_worker,
            [&model, &seen] {
                // The order matters for the result: the replacement and the removal look for keys
                // that exist only after these rows have been set.
                model.post_set_rows(patients());
                model.post_append_row(patient(50, "Н", "Новикова", "О", QDate(2001, 3, 4), "П"));
                model.post_replace_row(1, 1, patient(1, "Мария", "Петрова", "", QDate(1990, 2, 1), ""));
                model.post_remove_row(2, 1);
                // Nothing has reached the model yet: it changes only in its thread.
                seen = model.row_snapshot(0);
            },
            Qt::BlockingQueuedConnection);
        // The thread must have ended before its QThread object is destroyed at the end of the
        // test, so its event loop is told to quit and then waited for.
        worker.quit();
        worker.wait();
        QVERIFY(seen.isEmpty());
        QCOMPARE(model.rowCount(), 0);

        // Runs the queued changes in the model's own thread. Until this call the four posts are
        // only waiting, which is why the row count was still 0.
        QCoreApplication::sendPostedEvents();
        // "Петрова" takes the place of "Иванова", "Иванов" is gone and "Новикова" is at the end,
        // the outcome of set, append, replace and remove applied in that order.
        QCOMPARE(shown(model, 3), (QStringList{"Петрова", "Смирнова", "Кузнецова", "Ли", "Новикова"}));
        QCOMPARE(model.row_snapshot(4).at(0).toInt(), 50);
        // Five rows remain, so 5 is just past the end. A row number outside the table gives an
        // empty row.
        QVERIFY(model.row_snapshot(5).isEmpty());
        QVERIFY(model.row_snapshot(-1).isEmpty());
    }

    void posts_to_a_model_that_is_gone_are_dropped()
    {
        // Delivers whatever is still queued before the watch is installed, so that its counts
        // belong to this test alone.
        QCoreApplication::sendPostedEvents();
        PatientsTableModel alive;
        auto *gone = new PatientsTableModel;
        // Declared after the living model, so it is destroyed first and its filter is removed
        // while the object it compares with still exists.
        QueuedCallWatch watch(&alive);
        gone->post_set_rows(patients());
        gone->post_append_row(patient(50, "Н", "Новикова", "О", QDate(2001, 3, 4), "П"));
        gone->post_replace_row(1, 1, patient(1, "Мария", "Петрова", "", QDate(1990, 2, 1), ""));
        gone->post_remove_row(2, 1);
        alive.post_set_rows(patients());
        // The deletion comes while all four requests are still queued. Delivering events before it
        // would run them normally and leave the case untested.
        delete gone;

        QCoreApplication::sendPostedEvents();
        // Queued calls still reach a living model, so the watch sees them.
        QCOMPARE(watch.delivered, 1);
        // The count proves that the call was executed by the living model, not merely seen by the
        // watch.
        QCOMPARE(alive.rowCount(), patients().size());
        // None of the gone model's requests was left to run on its memory.
        QCOMPARE(watch.stray, 0);
    }
};

// The macro supplies main() with an application object, which the event filter and the event
// delivery above depend on.
QTEST_MAIN(TestRecordModels)
#include "test_record_models.moc"
