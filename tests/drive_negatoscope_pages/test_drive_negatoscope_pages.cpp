// The removable-drive page and the negatoscope made on a bare form, as the
// window makes them, without the window: what they do once deleted before
// the form, as the window deletes its pages before its widgets.
#include "drive_page.h"
#include "negatoscope_page.h"
#include "ui_mainwindow.h"

#include <QtTest>

class TestDriveNegatoscopePages : public QObject
{
    Q_OBJECT

private slots:
    void deleted_pages_leave_the_form_alone();
};

void TestDriveNegatoscopePages::deleted_pages_leave_the_form_alone()
{
    QWidget host;
    Ui::MainWindow form;
    form.setupUi(&host);
    QTimer hold_timer;
    int hold_step = 100;
    int hold_action = 0;
    QList<int> brightness_sets;
    int restored_windows = 0;

    NegatoscopePage::Window window;
    window.host = &host;
    window.set_monitor_brightness = [&](int value) {
        brightness_sets << value;
        return 40;
    };
    window.show_full_screen = [] {};
    window.show_camera_page = [&] { form.widgetPages->setCurrentIndex(0); };
    window.restore_window = [&] { ++restored_windows; };
    auto *negatoscope = new NegatoscopePage(&form, window);
    auto *drive = new DrivePage(&form, {{&hold_timer, &hold_step, &hold_action, nullptr}, nullptr, nullptr, &host});
    QSignalSpy measured(drive, &DrivePage::measure_toggled);

    // Alive, each page answers its own widgets.
    form.widgetPages->setCurrentIndex(5);
    negatoscope->enter_negatoscope();
    QVERIFY(!negatoscope->negatoscope_close_button()->isHidden());
    QCOMPARE(form.viewNegatoscopeWhiteImage->parentWidget(), form.widgetFullscreen);
    form.buttonMeasureUsb->setChecked(true);
    QCOMPARE(measured.count(), 1);
    negatoscope->negatoscope_close_button()->click();
    QCOMPARE(form.widgetPages->currentIndex(), 0);
    QCOMPARE(form.viewNegatoscopeWhiteImage->parentWidget(), form.pageNegotoscope);
    QCOMPARE(brightness_sets, (QList<int>{100, 40}));
    QCOMPARE(restored_windows, 1);

    QPushButton *close = negatoscope->negatoscope_close_button();
    delete negatoscope;
    delete drive;
    // The close button is the window's child and outlives the page; nothing
    // of the deleted pages runs when their widgets change.
    form.widgetPages->setCurrentIndex(5);
    QVERIFY(close->isHidden());
    close->click();
    QCOMPARE(restored_windows, 1);
    form.buttonMeasureUsb->setChecked(false);
    form.buttonFilterGUsb->click();
    form.buttonFilterRUsb->click();
    emit form.sliderRedFilterUsb->sliderReleased();
    form.comboBoxUsbDrives->addItem(QStringLiteral("gone"), QDir::tempPath());
    QCOMPARE(brightness_sets, (QList<int>{100, 40}));
}

QTEST_MAIN(TestDriveNegatoscopePages)
#include "test_drive_negatoscope_pages.moc"
