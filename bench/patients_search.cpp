// One keystroke in the patients search over 100,000 patients: the search
// proxy's filtering and the table's update, against a plain loop that tests
// the same columns' texts with the same match.

#include "bench_patients.h"

#include <QApplication>
#include <QDate>

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    bench::worker w;
    if (!bench::start_seeded(w, "bench_patients_search"))
        return 1;

    PatientsTableModel *model = bench::fill_patients(w);
    bench::patients_view view;
    view.show(model);

    // The searched columns of index 0 as the table shows them: id, surname,
    // name, middle name, birth date, address.
    const QVector<int> searched = {0, 3, 2, 4, 6, 7};
    const int rows = model->rowCount();
    std::vector<QString> texts;
    texts.reserve(size_t(rows) * size_t(searched.size()));
    for (int r = 0; r < rows; ++r)
        for (int column : searched)
            texts.push_back(model->index(r, column).data().toString());

    // The user types "фамилия12" then "3": the keystroke measured is the
    // second, from a filter that most rows already fail.
    const QString before = QStringLiteral("фамилия12");
    const QString typed = QStringLiteral("фамилия123");
    int shown = 0;
    int matched = 0;
    const bench::comparison search = bench::compare(
        [&] {
            view.proxy->setFilterText(typed);
            QCoreApplication::processEvents();
            shown = view.proxy->rowCount();
        },
        [&] {
            const QString folded = typed.toUpper();
            matched = 0;
            const size_t columns = size_t(searched.size());
            for (size_t r = 0; r < size_t(rows); ++r) {
                for (size_t c = 0; c < columns; ++c) {
                    if (texts[r * columns + c].toUpper().contains(folded)) {
                        ++matched;
                        break;
                    }
                }
            }
        },
        smoke ? 1 : 21, smoke ? 0 : 3,
        [&] {
            view.proxy->setFilterText(before);
            QCoreApplication::processEvents();
        },
        {});
    std::fprintf(stderr, "patients search: %d of %d rows shown (plain loop %d); ours %.4f s, baseline %.4f s\n", shown,
                 rows, matched, search.ours, search.baseline);
    view.table.setModel(nullptr);
    delete model;
    bench::print_ratio("patients_search", search.ratio());
    return shown == matched ? 0 : 1;
}
