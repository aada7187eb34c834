// Every label, button and choice box of the dialogs and of the camera panel
// shows its whole text at the smallest size: a text cut at the edge
// ("умолчани", "Дата последней менструац", "Стык не вид") reads as a fault
// to the doctor. Each page of a dialog's stacked pages is looked at in turn.

#include "add_act.h"
#include "add_atlas_record.h"
#include "add_patient.h"
#include "add_user.h"
#include "application_start.h"
#include "database_settings.h"
#include "doctor_sql_table_model.h"
#include "elided_label.h"
#include "database_record_types.h"
#include "globals.h"
#include "recording_presenter.h"
#include "slider_camera.h"
#include "update_program.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTextDocument>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<QWidget *()>)

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// How much wider the longest choice is than the box's text field: a choice
// shown in a box too narrow is cut at the field's edge.
int choice_overflow(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    // The label is drawn a pixel in from each side of the field.
    const int field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    return widest - field;
}

// Why the widget's text does not fit, or an empty text when it does.
QString clipped(QWidget *widget)
{
    if (qobject_cast<ElidedLabel *>(widget))
        return {}; // shortens its text on purpose, with an ellipsis
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QString text = plain(label->text());
        if (text.trimmed().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
            return {};
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            return need > label->height() + 1 ? QStringLiteral("needs height %1, has %2").arg(need).arg(label->height())
                                              : QString();
        }
        const int need = label->sizeHint().width();
        return need > label->width() + 1 ? QStringLiteral("needs width %1, has %2").arg(need).arg(label->width())
                                         : QString();
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (plain(button->text()).trimmed().isEmpty())
            return {};
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        const int need = button->sizeHint().width();
        return need > button->width() + 1 ? QStringLiteral("needs width %1, has %2").arg(need).arg(button->width())
                                          : QString();
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && !combo->isEditable()) {
        // Any of its choices may be the one shown: the longest must fit.
        const int over = choice_overflow(combo);
        return over > 1 ? QStringLiteral("longest choice is %1 px wider than the field").arg(over) : QString();
    }
    return {};
}

QString describe(QWidget *widget)
{
    QString text;
    if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        text = combo->currentText();
    return widget->objectName() + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Looks at what is shown now; then at each page of every stacked widget.
// With ORVANTA_SCREENSHOT_DIR set, each look is saved as a picture there.
void collect_clipped(QWidget *window, const QString &name, QStringList &found)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    int shot = 0;
    const auto look = [&] {
        QCoreApplication::processEvents();
        if (!folder.isEmpty())
            window->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(shot++));
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            const QString why = clipped(child);
            if (!why.isEmpty())
                found << describe(child) + QStringLiteral(": ") + why;
        }
    };
    look();
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        const int shown = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            look();
        }
        stack->setCurrentIndex(shown);
    }
    found.removeDuplicates();
}

} // namespace

class TestTextsFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        // Measured in the program's own font, not the test platform's.
        apply_application_font();
        register_record_meta_types();
        qRegisterMetaType<QImage *>("QImage*");
    }

    void texts_fit_at_the_smallest_size_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::newRow("study") << std::function<QWidget *()>([] { return new add_act; });
        QTest::newRow("patient") << std::function<QWidget *()>([] { return new add_patient; });
        QTest::newRow("user") << std::function<QWidget *()>([] {
            auto *editor = new add_user;
            editor->prepare_add_form();
            return editor;
        });
        QTest::newRow("atlas record") << std::function<QWidget *()>([] { return new add_atlas_record; });
        QTest::newRow("users and database") << std::function<QWidget *()>([] { return new database_settings; });
        QTest::newRow("camera panel") << std::function<QWidget *()>([] { return new slider_camera; });
        QTest::newRow("update") << std::function<QWidget *()>([] {
            auto *update = new update_program;
            update->set_new_version_text(QStringLiteral("3.4.0"));
            return update;
        });
    }

    void texts_fit_at_the_smallest_size()
    {
        QFETCH(std::function<QWidget *()>, make);
        RecordingPresenter presenter;
        std::unique_ptr<QWidget> window(make());
        const QSize smallest = window->minimumSize().isEmpty() ? window->minimumSizeHint() : window->minimumSize();
        window->resize(smallest.expandedTo(QSize(1, 1)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList found;
        collect_clipped(window.get(), QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')), found);
        window->hide();
        // One line each: a long joined message would be cut short.
        for (const QString &line : qAsConst(found))
            qWarning("clipped: %s", qPrintable(line));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 texts clipped").arg(found.size())));
    }

    void users_table_shows_every_column_whole()
    {
        // The seeded accounts as the dialog lists them: columns widened to
        // their texts must still leave the last one ("SRC_m") in sight.
        RecordingPresenter presenter;
        database_settings dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *model = new DoctorSqlTableModel;
        model->set_rows({{0, 0, QStringLiteral("Admin"), QStringLiteral("Admin"), QString(), QStringLiteral("gynecologist"),
                          QStringLiteral("Admin"), QString(), QStringLiteral("digest"), QStringLiteral("admin"),
                          QStringLiteral("administrator"), 0, 0},
                         {1, 0, QStringLiteral("Test doctor"), QStringLiteral("Test doctor"), QString(),
                          QStringLiteral("gynecologist"), QStringLiteral("Test"), QString(), QStringLiteral("digest"),
                          QStringLiteral("doctor"), QStringLiteral("doctor"), 0, 0}});
        dialog.on_table_doctors_filled(true, model);
        QCoreApplication::processEvents();
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("table_users"));
        QVERIFY(table);
        QHeaderView *header = table->horizontalHeader();
        int used = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            used += header->sectionSize(column);
        }
        QVERIFY2(used <= table->viewport()->width(),
                 qPrintable(QStringLiteral("columns take %1 px of %2").arg(used).arg(table->viewport()->width())));
        dialog.hide();
    }
};


QTEST_MAIN(TestTextsFit)
#include "test_texts_fit.moc"
