// Filling the patients page with a clinic's years of patients (100,000):
// the worker's query, the model, the search proxy and the table attached,
// against a bare libpq select of the same columns into a vector of strings.

#include "bench_patients.h"

#include <QApplication>

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    bench::worker w;
    if (!bench::start_seeded(w, "bench_patients_fill"))
        return 1;

    bench::patients_view view;
    PatientsTableModel *model = nullptr;
    size_t cells = 0;
    const bench::comparison fill = bench::compare(
        [&] {
            model = bench::fill_patients(w);
            view.show(model);
        },
        [&] { cells = bench::plain_select(w.baseline).size(); }, smoke ? 1 : 9, smoke ? 0 : 1,
        [&] {
            view.table.setModel(nullptr);
            delete model;
            model = nullptr;
        },
        {});
    std::fprintf(stderr, "patients fill: %d rows shown, %zu cells; ours %.3f s, baseline %.3f s\n",
                 view.proxy ? view.proxy->rowCount() : 0, cells, fill.ours, fill.baseline);
    view.table.setModel(nullptr);
    delete model;
    bench::print_ratio("patients_fill", fill.ratio());
    return 0;
}
