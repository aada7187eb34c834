// The mail account: what the dialog shows and stores, and that the password
// never lies in the settings file in clear.
#include "globals.h"
#include "ini_file.h"
#include "mail_settings.h"
#include "protection.h"
#include "recording_presenter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives the mail dialog through its own child widgets and buttons, without showing it, then
// checks the outcome twice: through the static getters of mailSettings and in the settings file
// itself. The file at settings_file_path() is the state shared by the tests, so init() deletes it
// before each one. Tests that need stored values write them before the dialog or getter that reads
// them runs. The password constant mixes Cyrillic and ASCII, so its UTF-8, Base64 and
// percent-encoded forms all differ and each can be searched for.
const QString password = QStringLiteral("Секрет-smtp-42");

// Reads the file raw, past any settings parser, so that a search sees what really lies on disk. A
// file that can't be opened gives an empty array, in which no password is ever found; a "does not
// contain" check therefore needs proof that the file had content.
QByteArray settings_bytes()
{
    QFile file(settings_file_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name must be the object name of a QLineEdit inside the dialog. For any other name findChild
// returns null, and the callers use the result at once.
QLineEdit *field(mailSettings &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name));
}

} // namespace

class TestMailSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void accepting_unchanged_dialog_stores_defaults();
    void stores_password_protected_and_shows_it_back();
    void cancel_writes_nothing();
    void clear_password_left_in_file_is_sealed();
    void settings_file_that_is_a_folder_is_said_on_accept();
};

// Runs before each test function. The result of remove() is ignored because a file that isn't
// there is just as good a start.
void TestMailSettings::init()
{
    QFile::remove(settings_file_path());
    QVERIFY(ensure_data_folders());
}

void TestMailSettings::accepting_unchanged_dialog_stores_defaults()
{
    // The Installation group supplies the sender and server that the dialog offers while the Mail
    // group is still absent. The port has no such entry here and still comes out as 587.
    set_settings_value(QStringLiteral("mail_sender"), QStringLiteral("clinic@orvanta.test"), QStringLiteral("Installation"));
    set_settings_value(QStringLiteral("mail_server"), QStringLiteral("smtp.orvanta.test"), QStringLiteral("Installation"));
    mailSettings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки почты"));
    QCOMPARE(field(dialog, "sendertextEdit")->text(), QStringLiteral("clinic@orvanta.test"));
    QCOMPARE(field(dialog, "servtextEdit")->text(), QStringLiteral("smtp.orvanta.test"));
    QCOMPARE(field(dialog, "porttextEdit")->text(), QStringLiteral("587"));
    QCOMPARE(field(dialog, "passtextEdit")->text(), QString());
    QVERIFY(field(dialog, "passtextEdit")->echoMode() != QLineEdit::Normal);

    // click() runs the connected slots before it returns, so the result and the file can be
    // checked on the next lines without an event loop.
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    orvanta::IniFile settings(settings_file_path());
    settings.beginGroup(QStringLiteral("Mail"));
    QCOMPARE(settings.value(QStringLiteral("sender")).toString(), QStringLiteral("clinic@orvanta.test"));
    QCOMPARE(settings.value(QStringLiteral("server")).toString(), QStringLiteral("smtp.orvanta.test"));
    QCOMPARE(settings.value(QStringLiteral("port")).toString(), QStringLiteral("587"));
    // Even an empty password is stored in protected form, and it reads back as empty.
    QVERIFY(orvanta::looks_protected(settings.value(QStringLiteral("password")).toString()));
    QCOMPARE(mailSettings::get_password(), QString());
}

void TestMailSettings::stores_password_protected_and_shows_it_back()
{
    {
        mailSettings dialog;
        field(dialog, "sendertextEdit")->setText(QStringLiteral("врач@clinic.test"));
        field(dialog, "passtextEdit")->setText(password);
        field(dialog, "servtextEdit")->setText(QStringLiteral("smtp.clinic.test"));
        field(dialog, "porttextEdit")->setText(QStringLiteral("465"));
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }
    const QByteArray raw = settings_bytes();
    // Without this check the three searches below would also pass on a missing file.
    QVERIFY(!raw.isEmpty());
    QVERIFY2(!raw.contains(password.toUtf8()), raw.constData());
    QVERIFY(!raw.contains(password.toUtf8().toBase64()));
    QVERIFY(!raw.contains(QUrl::toPercentEncoding(password)));

    QCOMPARE(mailSettings::get_sender(), QStringLiteral("врач@clinic.test"));
    QCOMPARE(mailSettings::get_password(), password);
    QCOMPARE(mailSettings::get_server(), QStringLiteral("smtp.clinic.test"));
    QCOMPARE(mailSettings::get_port(), QStringLiteral("465"));
    mailSettings again;
    QCOMPARE(field(again, "passtextEdit")->text(), password);
    QCOMPARE(field(again, "sendertextEdit")->text(), QStringLiteral("врач@clinic.test"));
}

void TestMailSettings::cancel_writes_nothing()
{
    mailSettings dialog;
    field(dialog, "passtextEdit")->setText(password);
    field(dialog, "porttextEdit")->setText(QStringLiteral("25"));
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    orvanta::IniFile settings(settings_file_path());
    // Cancel leaves no Mail group at all, so the port reads as the default 587 and not as the
    // typed 25.
    QVERIFY(!settings.childGroups().contains(QStringLiteral("Mail")));
    QCOMPARE(mailSettings::get_port(), QStringLiteral("587"));
}

// A name of the data folder that stands for no file is neither read nor
// written; the doctor who saves the settings is told that they were not
// saved, and why, instead of nothing.
void TestMailSettings::settings_file_that_is_a_folder_is_said_on_accept()
{
    RecordingPresenter presenter;
    QVERIFY(QDir().mkdir(settings_file_path()));
    // Runs also when a failed check returns early. The QFile::remove in init() deletes no folders,
    // so this one would otherwise stay behind.
    const auto cleanup = qScopeGuard([] { QDir(settings_file_path()).removeRecursively(); });
    mailSettings dialog;
    field(dialog, "sendertextEdit")->setText(QStringLiteral("clinic@orvanta.test"));
    field(dialog, "passtextEdit")->setText(password);
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().icon, QMessageBox::Critical);
    QCOMPARE(presenter.messages.first().title, QStringLiteral("Настройки почты не сохранены"));
    QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("устройство, канал или папка")),
             qPrintable(presenter.messages.first().text));
    // The folder was neither replaced by a file nor given one inside it.
    QVERIFY(QFileInfo(settings_file_path()).isDir());
    QVERIFY(QDir(settings_file_path()).isEmpty());
}

void TestMailSettings::clear_password_left_in_file_is_sealed()
{
    set_settings_value(QStringLiteral("password"), password, QStringLiteral("Mail"));
    // Proves that the clear text is on disk first, otherwise its absence after the read would mean
    // nothing.
    QVERIFY(settings_bytes().contains(QStringLiteral("password=%1").arg(password).toUtf8()) ||
            settings_bytes().contains(password.toUtf8()));
    // This read also writes: it returns the clear password and replaces it in the file with the
    // protected form. The second read below then has to unprotect that form.
    QCOMPARE(mailSettings::get_password(), password);
    QVERIFY(!settings_bytes().contains(password.toUtf8()));
    QCOMPARE(mailSettings::get_password(), password);

    // A value that does not unprotect (another user's key, tampering) is no
    // password.
    set_settings_value(QStringLiteral("password"), QStringLiteral("v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
                       QStringLiteral("Mail"));
    // looks_protected() accepts this value though it can't be unprotected, so get_password() must
    // give an empty string and not hand the stored text back as a password.
    QVERIFY(orvanta::looks_protected(QStringLiteral("v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")));
    QCOMPARE(mailSettings::get_password(), QString());
}

QTEST_MAIN(TestMailSettings)
#include "test_mail_settings.moc"
