// menu_settings.ini: defaults of a missing file or key, the round trip of
// every value the main window owns, and the keys it leaves to others.

#include "globals.h"
#include "menu_settings.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

// Checks read_menu_settings and write_menu_settings against the file on disk, with QSettings and
// QFile as independent witnesses of what it holds. The path is fetched once before the tests, and
// the file there is deleted ahead of each test, so a test builds the file it needs and owes
// nothing to the one before it. Comparison is done through the settings struct where values
// matter, and through raw keys or file text where the stored form matters.
class TestMenuSettings : public QObject
{
    Q_OBJECT

private:
    QString path;

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        path = menu_settings_file_path();
    }

    // Qt Test calls this before each test slot, once initTestCase has set the path. Removing a
    // file that is not there just returns false, which suits the first run.
    void init() { QFile::remove(path); }

    void missing_file_gives_defaults()
    {
        const menu_settings_values v = read_menu_settings(path);
        QCOMPARE(v.full_screen_mode, true);
        QCOMPARE(v.compression_level, 2);
        QCOMPARE(v.type_camera, 1);
        QCOMPARE(v.format_images, 0);
        QCOMPARE(v.show_act_images, false);
        QCOMPARE(v.show_patient_images, false);
        QCOMPARE(v.save_to_disk, false);
        QCOMPARE(v.embed_date_time, true);
        QCOMPARE(v.update_enabled, true);
        QCOMPARE(v.auto_login, false);
        QCOMPARE(v.width_screen, 1000);
        QCOMPARE(v.height_screen, 600);
        for (bool open : v.sections)
            QCOMPARE(open, false);
        QCOMPARE(v.take_seq_interval, 1.0f);
        QCOMPARE(v.take_seq_number_of_images, 2);
        QCOMPARE(v.slideshow_interval, 1.0f);
        QCOMPARE(v.voice_enabled, true);
        QCOMPARE(v.microphone_number, 0);
        QCOMPARE(v.light_balance, 0);
        QCOMPARE(v.light_total_bright, 100);
        QCOMPARE(v.light_left_bright, 50);
        QCOMPARE(v.light_right_bright, 50);
        // Reading must leave no file behind, so asking for the defaults does not turn them into
        // stored values.
        QVERIFY(!QFile::exists(path));
    }

    void every_value_round_trips()
    {
        // Each single value below differs from the default checked in the test above, for example
        // 1280 against 1000 for the width. A key that is not written or not read then comes back
        // as its default and fails the comparison, so give a new field a value other than its
        // default too.
        menu_settings_values v;
        v.full_screen_mode = false;
        v.compression_level = 4;
        v.type_camera = 7;
        v.format_images = 1;
        v.show_act_images = true;
        v.show_patient_images = true;
        v.save_to_disk = true;
        v.embed_date_time = false;
        v.update_enabled = false;
        v.auto_login = true;
        v.width_screen = 1280;
        v.height_screen = 777;
        // Sections 0, 3, 6 and so on are open and the rest closed, so a shift by one place changes
        // the pattern and is noticed.
        for (size_t i = 0; i < v.sections.size(); ++i)
            v.sections[i] = i % 3 == 0;
        v.take_seq_interval = 2.5f;
        v.take_seq_number_of_images = 9;
        v.slideshow_interval = 0.25f;
        v.voice_enabled = false;
        v.microphone_number = 3;
        v.light_balance = -20;
        v.light_total_bright = 70;
        v.light_left_bright = 10;
        v.light_right_bright = 90;
        write_menu_settings(path, v);

        const menu_settings_values r = read_menu_settings(path);
        QCOMPARE(r.full_screen_mode, v.full_screen_mode);
        QCOMPARE(r.compression_level, v.compression_level);
        QCOMPARE(r.type_camera, v.type_camera);
        QCOMPARE(r.format_images, v.format_images);
        QCOMPARE(r.show_act_images, v.show_act_images);
        QCOMPARE(r.show_patient_images, v.show_patient_images);
        QCOMPARE(r.save_to_disk, v.save_to_disk);
        QCOMPARE(r.embed_date_time, v.embed_date_time);
        QCOMPARE(r.update_enabled, v.update_enabled);
        QCOMPARE(r.auto_login, v.auto_login);
        QCOMPARE(r.width_screen, v.width_screen);
        QCOMPARE(r.height_screen, v.height_screen);
        QVERIFY(r.sections == v.sections);
        QCOMPARE(r.take_seq_interval, v.take_seq_interval);
        QCOMPARE(r.take_seq_number_of_images, v.take_seq_number_of_images);
        QCOMPARE(r.slideshow_interval, v.slideshow_interval);
        QCOMPARE(r.voice_enabled, v.voice_enabled);
        QCOMPARE(r.microphone_number, v.microphone_number);
        QCOMPARE(r.light_balance, v.light_balance);
        QCOMPARE(r.light_total_bright, v.light_total_bright);
        QCOMPARE(r.light_left_bright, v.light_left_bright);
        QCOMPARE(r.light_right_bright, v.light_right_bright);

        // The keys under the names other programs and versions read.
        QSettings s(path, QSettings::IniFormat);
        // Comparing raw keys pins their spelling, which the round trip cannot do: a key renamed in
        // both the reader and the writer would still come back right above.
        QCOMPARE(s.value("Other_settings/Full_screen_mode").toString(), QStringLiteral("false"));
        QCOMPARE(s.value("Other_settings/type_camera").toString(), QStringLiteral("7"));
        QCOMPARE(s.value("cameraSettings_menu/micropfone_number").toString(), QStringLiteral("3"));
        QCOMPARE(s.value("cameraSettings_menu/photoMenuItem_opened").toString(), QStringLiteral("true"));
        QCOMPARE(s.value("cameraSettings_menu/seriesPhotosMenuItem_opened").toString(), QStringLiteral("false"));
        QCOMPARE(s.value("cameraSettings_menu/redLevelMenuItem_opened").toString(), QStringLiteral("false"));
        QCOMPARE(s.value("lightSettings_menu/light_totalBright").toString(), QStringLiteral("70"));
    }

    void intervals_are_float_variants_and_plain_text_reads()
    {
        menu_settings_values v;
        v.take_seq_interval = 1.5f;
        write_menu_settings(path, v);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // QSettings has no plain text form for a float and stores it as a serialized @Variant,
        // whereas a double would be written as a readable number. The check fails if the writer
        // starts to convert the interval to another type.
        QVERIFY2(text.contains(QStringLiteral("menu_take_seq_interval=@Variant(")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("photo_slideshow_interval=@Variant(")));
        file.close();

        {
            // The inner scope matters: QSettings writes its pending changes when it is destroyed,
            // so the file is complete before it is read below.
            QSettings s(path, QSettings::IniFormat);
            s.setValue(QStringLiteral("cameraSettings_menu/menu_take_seq_interval"), QStringLiteral("1.5"));
            s.setValue(QStringLiteral("cameraSettings_menu/photo_slideshow_interval"), QStringLiteral("3"));
        }
        const menu_settings_values r = read_menu_settings(path);
        QCOMPARE(r.take_seq_interval, 1.5f);
        QCOMPARE(r.slideshow_interval, 3.0f);
    }

    void camera_kind_kept_when_none_is_chosen()
    {
        menu_settings_values v;
        v.type_camera = 6;
        write_menu_settings(path, v);
        // With -1 the writer must leave the stored key as it is: 6 is written first, -1 second,
        // and 6 is read back.
        v.type_camera = -1;
        write_menu_settings(path, v);
        QCOMPARE(read_menu_settings(path).type_camera, 6);
    }

    void keys_of_other_owners_are_left_alone()
    {
        {
            QSettings s(path, QSettings::IniFormat);
            s.setIniCodec("UTF-8");
            s.setValue(QStringLiteral("Other_settings/language"), QStringLiteral("Eng (Англ)"));
            s.setValue(QStringLiteral("cameraSettings_menu/red_wave_length_filter"), 610);
            s.setValue(QStringLiteral("key_combinations_settings/snap_kc"), QStringLiteral("Ctrl+S"));
            // A key without a group lands in the General section of an INI file, so this covers
            // keys outside the named groups.
            s.setValue(QStringLiteral("LastUsedPort"), QStringLiteral("ttyUSB0"));
        }
        // The write has to merge with the existing file. Replacing it whole would lose the four
        // keys set above, two of which share a group with the writer's own keys.
        write_menu_settings(path, menu_settings_values());
        QSettings s(path, QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        QCOMPARE(s.value(QStringLiteral("Other_settings/language")).toString(), QStringLiteral("Eng (Англ)"));
        QCOMPARE(s.value(QStringLiteral("cameraSettings_menu/red_wave_length_filter")).toInt(), 610);
        QCOMPARE(s.value(QStringLiteral("key_combinations_settings/snap_kc")).toString(), QStringLiteral("Ctrl+S"));
        QCOMPARE(s.value(QStringLiteral("LastUsedPort")).toString(), QStringLiteral("ttyUSB0"));
    }
};

// The class is declared in a .cpp file, so the moc output is included after it; without that its
// meta-object would be missing at link time.
QTEST_MAIN(TestMenuSettings)
#include "test_menu_settings.moc"
