#pragma once

#include "fake_platform.h"
#include "patients_page.h"
#include "login_driver.h"
#include "patient_sort_filter_proxy_model.h"
#include "recording_presenter.h"
#include "database.h"
#include "ui_mainwindow.h"
#include "worker_settle.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>
#include <QThread>

#include <memory>

// What a test program of the signed-in main window holds for its whole run:
// recorded desktop services and message boxes, and the administrator's
// window on empty databases. A second base of the test class.
class AdminWindowFixture
{
protected:
    // adjust_menu, when given, changes menu_settings.ini before the window
    // reads it.
    void open_admin_window(const std::function<void()> &adjust_menu = {})
    {
        presenter = std::make_unique<RecordingPresenter>();
        // Test programs that run side by side would take each other's voice
        // port, and voice control stays off without one.
        if (!qEnvironmentVariableIsSet("ORVANTA_VOICE_PORT"))
            qputenv("ORVANTA_VOICE_PORT", "0");
        w = open_window_as_admin(adjust_menu);
    }

    void close_admin_window()
    {
        settle_database_answers();
        w.reset();
        presenter.reset();
    }

    // Requests still queued at the database worker hand objects over in
    // their answers (a table model, a gallery entry): those answers reach the
    // window, which owns them from then on, instead of being dropped with it.
    // The wait serves this thread, as the worker may be waiting for it.
    void settle_database_answers()
    {
        database *db = w ? w->database_worker() : nullptr;
        if (!db || !db->thread()->isRunning() || db->thread() == QThread::currentThread())
            return;
        QVERIFY(settle_worker(db));
    }

    Ui::MainWindow *ui() const { return w->form(); }

    // The window as the user sees it, saved when ORVANTA_SCREENSHOT_DIR names a folder.
    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(w->grab().save(QDir(folder).filePath(name)));
    }

    // Row of the seeded test patient (id 0, src 0) in the patients page's
    // proxy, -1 while it is not listed.
    int test_patient_row() const
    {
        PatientSortFilterProxyModel *patients = w->patients_page()->patients_filter();
        for (int row = 0; patients && row < patients->rowCount(); ++row) {
            if (patients->index(row, 0).data().toInt() == 0 && patients->index(row, 1).data().toInt() == 0)
                return row;
        }
        return -1;
    }

    FakePlatform platform;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<MainWindow> w;
};
