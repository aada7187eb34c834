// What the sources promise the user and nothing at run time would report:
// every picture the forms and the code name by a resource path (":/…" or
// ":icons/…") is in the program's resources (a button whose picture is
// missing shows blank), and every window's form gives it a title of its own.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QStringList source_folders = {QStringLiteral("forms"),   QStringLiteral("app"),      QStringLiteral("camera"),
                                    QStringLiteral("data"),    QStringLiteral("imaging"),  QStringLiteral("mainwindow"),
                                    QStringLiteral("models"),  QStringLiteral("pages"),    QStringLiteral("peripherals"),
                                    QStringLiteral("platform"), QStringLiteral("records"), QStringLiteral("services"),
                                    QStringLiteral("widgets")};

// A resource path as a form or a string literal writes it: after a quote, an
// opening bracket or a tag, a colon, then the path up to the file's suffix.
const QRegularExpression resource_path(
    QStringLiteral("(?:^|[\"'(>\\s]):(/?[A-Za-z_][\\w./-]*\\.(?:png|jpe?g|svg|gif|bmp|ico))"),
    QRegularExpression::CaseInsensitiveOption);

} // namespace

class TestFormSources : public QObject
{
    Q_OBJECT

private slots:
    void named_pictures_are_in_the_resources()
    {
        const QString root = qEnvironmentVariable("ORVANTA_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "ORVANTA_SOURCE_DIR is not set");
        int named = 0;
        int files = 0;
        QStringList missing;
        for (const QString &folder : source_folders) {
            QDirIterator it(root + QLatin1Char('/') + folder,
                            {QStringLiteral("*.ui"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                ++files;
                const QString text = QString::fromUtf8(file.readAll());
                auto match = resource_path.globalMatch(text);
                while (match.hasNext()) {
                    const QString path = QLatin1Char(':') + match.next().captured(1);
                    ++named;
                    if (!QFile::exists(path))
                        missing << QDir(root).relativeFilePath(file.fileName()) + QStringLiteral(": ") + path;
                }
            }
        }
        QVERIFY(files > 100);
        // The forms alone name far more than this; fewer means the pattern
        // no longer finds them.
        QVERIFY2(named > 200, qPrintable(QString::number(named)));
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void windows_have_titles_of_their_own()
    {
        // The two strips are panels inside the main window, never windows.
        const QStringList panels = {QStringLiteral("slider_camera.ui"), QStringLiteral("slider_images.ui")};
        const QStringList placeholders = {QString(), QStringLiteral("Dialog"), QStringLiteral("Form"),
                                          QStringLiteral("MainWindow"), QStringLiteral("Widget")};
        const QDir forms(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/forms"));
        const QStringList names = forms.entryList({QStringLiteral("*.ui")}, QDir::Files);
        QVERIFY(names.size() > 10);
        QStringList untitled;
        for (const QString &name : names) {
            if (panels.contains(name))
                continue;
            QFile file(forms.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            // The title of the form's top widget: the first windowTitle property.
            QString title;
            while (!xml.atEnd() && title.isNull()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("property") &&
                    xml.attributes().value(QStringLiteral("name")) == QLatin1String("windowTitle")) {
                    xml.readNextStartElement();
                    title = xml.readElementText();
                }
            }
            if (placeholders.contains(title.trimmed()))
                untitled << name + QStringLiteral(": \"") + title + QLatin1Char('"');
        }
        QVERIFY2(untitled.isEmpty(), qPrintable(untitled.join(QLatin1Char('\n'))));
    }

    void pattern_finds_each_way_of_writing()
    {
        const QStringList samples = {
            QStringLiteral("image: url(:icons/icons/buttons/a.png);"),
            QStringLiteral("<normaloff>:/icons/icons/b.png</normaloff>"),
            QStringLiteral("QStringLiteral(\":/icons/icons/no_image.jpeg\")"),
        };
        for (const QString &sample : samples)
            QVERIFY2(resource_path.match(sample).hasMatch(), qPrintable(sample));
        QVERIFY(!resource_path.match(QStringLiteral("std::string a.png")).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestFormSources)
#include "test_form_sources.moc"
