// A stand-in for the workstation's start-up in the single-instance tests: the
// same data folder preparation, guard and refusal, but the refusal is printed
// instead of shown in a box that would wait for a click.
//   instance_probe [hold|exit|crash|spawn]
//   hold  (default) claim and keep running until killed
//   exit  claim, then end through exit(1) as a cancelled login does
//   crash claim, then abort
//   spawn claim, start a long-lived detached child, keep running
#include "application_start.h"
#include "message_presenter.h"
#include "process_launcher.h"
#include "single_instance_guard.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

class PrintingPresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton show(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        std::printf("MESSAGE\t%d\t%s\t%s\n", int(icon), title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
        return QMessageBox::Ok;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintingPresenter presenter;
    MessagePresenter::set_instance(&presenter);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("hold");

    apply_application_font();
    if (!prepare_data_folders())
        return 1;
    SingleInstanceGuard guard;
    const SingleInstanceGuard::Claim claim = guard.claim();
    if (claim == SingleInstanceGuard::already_running)
        return SingleInstanceGuard::refuse_second_instance();
    if (claim != SingleInstanceGuard::claimed) {
        std::printf("UNAVAILABLE\n");
        return 3;
    }

    if (mode == QLatin1String("exit")) {
        std::printf("RUNNING\n");
        std::fflush(stdout);
        std::exit(1);
    }
    if (mode == QLatin1String("crash")) {
        std::printf("RUNNING\n");
        std::fflush(stdout);
        std::abort();
    }
    if (mode == QLatin1String("spawn")) {
        const qint64 child = ProcessLauncher::instance().start_detached(QStringLiteral("sleep"), {QStringLiteral("60")});
        std::printf("CHILD %lld\n", static_cast<long long>(child));
    }
    std::printf("RUNNING\n");
    std::fflush(stdout);
    return app.exec();
}
