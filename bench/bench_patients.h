#pragma once

// The patients page at a clinic's scale, shared by the patients benchmarks:
// a patients table of many rows, the worker's fill handed over to this
// thread, and the page's view over the search proxy.

#include "bench_database.h"
#include "patient_sort_filter_proxy_model.h"
#include "patients_table_model.h"

#include <QHeaderView>
#include <QTableView>
#include <string>
#include <vector>

namespace bench {

// A clinic's count of patients, or a handful for the smoke run.
inline int patient_count()
{
    return smoke() ? 200 : 100000;
}

inline const char *patient_select =
    "SELECT id, src, name, surname, middle_name, sex, birth, address, phone, email, id_doctor, src_doctor "
    "FROM patients ORDER BY src, id";

// n patients of station 7 (the table keeps only them and the seeded ones).
inline bool seed_patients(worker &w, int n)
{
    const QByteArray statement =
        QStringLiteral("INSERT INTO patients (id, src, name, surname, middle_name, sex, birth, address, phone, email, "
                       "id_doctor, src_doctor) SELECT g, 7, 'Имя' || (g % 997), 'Фамилия' || g, 'Отчество' || (g % "
                       "331), CASE WHEN g % 2 = 0 THEN 'female'::sex ELSE 'male'::sex END, date '1940-01-01' + (g % "
                       "25000), 'г. Город, ул. Улица, д. ' || (g % 211), '+7900' || g, 'p' || g || '@example.org', 0, "
                       "0 FROM generate_series(1, %1) g")
            .arg(n)
            .toUtf8();
    return w.sql("DELETE FROM patients WHERE src = 7") && w.sql(statement.constData());
}

// Starts the worker and seeds it with patient_count() patients.
inline bool start_seeded(worker &w, const char *program)
{
    return start_worker(w, program) && seed_patients(w, patient_count());
}

// The worker's fill of the patients table, as the page receives it.
inline PatientsTableModel *fill_patients(worker &w)
{
    PatientsTableModel *received = nullptr;
    QObject receiver;
    QObject::connect(w.db, &database::table_patients_filled, &receiver,
                     [&received](bool, PatientsTableModel *model) { received = model; }, Qt::QueuedConnection);
    w.run([](database *db) { db->fill_table_patients(); });
    while (!received)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return received;
}

// The patients table of the page: the search proxy over the model, shown in
// a table with the page's settings.
struct patients_view
{
    QTableView table;
    PatientSortFilterProxyModel *proxy = nullptr;

    patients_view() { table.resize(1200, 600); }

    void show(PatientsTableModel *model)
    {
        table.setModel(nullptr);
        delete proxy;
        proxy = new PatientSortFilterProxyModel;
        proxy->setSourceModel(model);
        table.setModel(proxy);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::SingleSelection);
        for (int column : {5, 8, 9, 10, 11})
            table.setColumnHidden(column, true);
        table.verticalHeader()->hide();
        table.horizontalHeader()->setStretchLastSection(true);
        QCoreApplication::processEvents();
    }

    ~patients_view()
    {
        table.setModel(nullptr);
        delete proxy;
    }
};

// The same columns as text, selected with libpq.
inline std::vector<std::string> plain_select(PGconn *conn)
{
    std::vector<std::string> cells;
    PGresult *res = PQexec(conn, patient_select);
    const int rows = PQntuples(res);
    const int columns = PQnfields(res);
    cells.reserve(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.emplace_back(PQgetvalue(res, r, c), size_t(PQgetlength(res, r, c)));
    PQclear(res);
    return cells;
}

} // namespace bench
