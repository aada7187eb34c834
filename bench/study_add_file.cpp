// A 35 MP camera picture (7000 x 5000 JPEG) taken into a study from a file,
// through the study window as "Загрузить изображение из файла" does: the
// rows appear, the file is checked and its icon made, the new row is shown
// in the picture pane.
//   study_add_file_gui_ms  the GUI thread's longest time in one call while
//                          the file is added: the adding call itself and
//                          every event the thread dispatches until the icon
//                          and the pane's picture are in (median over the
//                          rounds of each round's longest).
// Timed in the thread's own processor time, as main_road does, so that a
// loaded machine's waits for a processor do not count as work; the log also
// gives the wall time and names the longest event of each round.

#include "bench_support.h"
#include "gui_thread_timing.h"
#include "bench_window.h"
#include "../tests/records_dialogs/study_window_fixture.h"

#include "add_act.h"
#include "doctor_info.h"
#include "globals.h"
#include "message_presenter.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double wall_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Times each event the GUI thread dispatches at the top level.
class timed_application : public bench::nesting_application
{
public:
    using nesting_application::nesting_application;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (thread() != QThread::currentThread() || depth > 0 || !measuring)
            return plain_notify(receiver, event);
        const QPointer<QObject> alive(receiver);
        const QByteArray kind = receiver ? QByteArray(receiver->metaObject()->className()) : QByteArray("?");
        const int type = int(event->type());
        const double cpu = bench::thread_cpu_ms();
        const double wall = wall_ms();
        const bool result = plain_notify(receiver, event);
        note(bench::thread_cpu_ms() - cpu, wall_ms() - wall, kind + " type " + QByteArray::number(type));
        return result;
    }

    void note(double cpu, double wall, const QByteArray &what)
    {
        ++calls;
        longest_wall_ms = std::max(longest_wall_ms, wall);
        if (cpu > longest_ms) {
            longest_ms = cpu;
            longest = what;
        }
    }

    bool measuring = false;
    int calls = 0;
    double longest_ms = 0;
    double longest_wall_ms = 0;
    QByteArray longest;

};


// A camera-like picture: smooth shading with fine detail, so the JPEG has
// a camera picture's size and decoding cost.
QImage camera_picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 255 / width + (x * y) % 23) & 255, (y * 255 / height + (x ^ y) % 17) & 255,
                           (128 + (x + 3 * y) % 31) & 255);
    }
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    timed_application app(argc, argv);
    const int rounds = bench::sized(7, 1);
    const QSize size = bench::sized(QSize(7000, 5000), QSize(700, 500));

    bench::quiet_presenter presenter;
    MessagePresenter::set_instance(&presenter);
    QDir().mkpath(data_folder_path);
    current_act_type = 1;
    doctor_info doctor;
    doctor.id = 3;
    doctor.src = 1;
    doctor.surname = QStringLiteral("Сидорова");
    doctor.name = QStringLiteral("Анна");
    doctor.role = 2;
    current_user.set(doctor);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("camera.jpg"));
    if (!dir.isValid() || !camera_picture(size.width(), size.height()).save(file, "JPEG", 92)) {
        std::fprintf(stderr, "no picture file\n");
        return 1;
    }
    std::fprintf(stderr, "picture %dx%d, %lld bytes\n", size.width(), size.height(), QFileInfo(file).size());

    std::vector<double> longest;
    for (int round = 0; round < rounds; ++round) {
        // A study window of its own each round: nothing read before is kept.
        add_act window;
        QLabel *pane = window.findChild<QLabel *>(QStringLiteral("labelActImage"));
        if (!pane || !window.prepare_add_form(study_fixture::patient(), 0)) {
            std::fprintf(stderr, "no study window\n");
            return 1;
        }
        window.resize(1400, 900);
        window.show();
        bench::wait_until([] { return false; }, 50);
        QStandardItemModel *media = window.study_media();
        const int rows = media->rowCount();

        app.calls = 0;
        app.longest_ms = 0;
        app.longest_wall_ms = 0;
        app.measuring = true;
        const double cpu = bench::thread_cpu_ms();
        const double wall = wall_ms();
        window.add_image_files({file});
        app.note(bench::thread_cpu_ms() - cpu, wall_ms() - wall, "add_image_files");
        if (media->rowCount() != rows + 1) {
            std::fprintf(stderr, "the row was not added\n");
            return 1;
        }
        const QImage unread = media->item(rows)->icon().pixmap(150, 150).toImage();
        const bool done = bench::wait_until(
            [&] {
                return !pane->pixmap(Qt::ReturnByValue).isNull() &&
                       media->item(rows)->icon().pixmap(150, 150).toImage() != unread;
            },
            120000);
        // What the answers start (layouts, paints) runs too.
        bench::wait_until([] { return false; }, 100);
        app.measuring = false;
        if (!done) {
            std::fprintf(stderr, "the picture never arrived\n");
            return 1;
        }
        std::fprintf(stderr, "round %d: %d calls, longest %.1f ms of processor time (%s), longest wall %.1f ms\n",
                     round, app.calls, app.longest_ms, app.longest.constData(), app.longest_wall_ms);
        longest.push_back(app.longest_ms);
    }
    bench::print_value("study_add_file_gui_ms", bench::median(longest), "ms");
    return 0;
}
