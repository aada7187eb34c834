// One comparison list on widgets of its own, given a gallery and a chosen
// patient as the window gives them: which pictures it asks the worker for and
// which it reads itself, that its buttons act only on its own page, what the
// comparison page's right-hand list does differently, and that it stays still
// while the gallery chooses its rows. The page connects the buttons; here the
// list's own entries stand for them.

#include "comparison_list.h"

#include "data_preview_item.h"
#include "date_text.h"
#include "elided_label.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "non_hierarchical_proxy_model.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QMap>
#include <QtTest>
#include <memory>

namespace {

// The page number the list under test is given as its own. current_page starts at the same value,
// so the list's buttons act unless a test moves current_page away, as with list_page + 1, which is
// 4.
constexpr int list_page = 3;

// Makes a picture entry taken at 8 o'clock and the given minutes, so minutes must stay within 0 to
// 59 for a valid time; 10 gives 08:10. The caller owns the item until a model takes it through
// appendRow.
DataPreviewItem *picture_item(const QString &name, int minutes)
{
    auto *item = new DataPreviewItem(name, QDateTime(QDate(2026, 12, 15), QTime(8, minutes)), media_picture, false);
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::gray);
    item->setIcon(QIcon(QPixmap::fromImage(icon)));
    return item;
}

// The form's widgets of one list and its pane, laid out in a window of
// their own, with the gallery and the chosen patient the list is given.
struct ListForm
{
    // Declared first and so destroyed last: cmp and pane go before the models and widgets they
    // hold pointers to, and the window then deletes its child widgets. Keep this order when adding
    // members.
    QWidget window;
    QListView *list = new QListView(&window);
    QPushButton *gallery = new QPushButton(&window);
    QPushButton *patient_button = new QPushButton(&window);
    QPushButton *add = new QPushButton(&window);
    QPushButton *left = new QPushButton(&window);
    QPushButton *right = new QPushButton(&window);
    QLabel *message = new QLabel(&window);
    ElidedLabel *name = new ElidedLabel(&window);
    QLabel *date = new QLabel(&window);
    QLabel *patient = new QLabel(&window);
    QGraphicsView *view = new QGraphicsView(&window);
    QWidget *toolbar = new QWidget(&window);
    // Left unset here and filled in the constructor body, before the pane is given the buttons.
    QToolButton *pane_buttons[6];
    QToolButton *scale = new QToolButton(toolbar);
    HoldRepeat hold_repeat;

    QStandardItemModel gallery_media;
    QStandardItemModel patient_media;
    NonHierarchicalProxyModel gallery_flat;
    NonHierarchicalProxyModel patient_flat;
    int current_page = list_page;
    std::optional<QString> chosen_patient;
    // Counts calls to chosen_patient_name, which lets a test tell a click that was ignored from
    // one that read the patient again.
    int patient_name_reads = 0;
    bool suppressed = false;
    // Every request in the order it came. The item pointers are not owned and stay good only while
    // the model keeps their rows.
    QList<QPair<database::TargetName, DataPreviewItem *>> asked;
    // Keyed by target, so a second registration for the same target would replace the first rather
    // than add to it.
    QMap<database::TargetName, PictureRequests::Answer> takers;

    std::unique_ptr<ImageViewerPane> pane;
    std::unique_ptr<ComparisonList> cmp;

    explicit ListForm(bool right_hand)
    {
        auto *layout = new QVBoxLayout(&window);
        const QList<QWidget *> widgets = {list,    gallery, patient_button, add,  left, right,
                                          message, name,    date,           patient, view, toolbar};
        for (QWidget *widget : widgets)
            layout->addWidget(widget);
        // The loop variable is a reference to the pointer; a plain copy would leave the array
        // itself unset.
        for (QToolButton *&button : pane_buttons)
            button = new QToolButton(toolbar);
        gallery->setCheckable(true);
        patient_button->setCheckable(true);
        gallery_flat.setSourceModel(&gallery_media);
        patient_flat.setSourceModel(&patient_media);
        window.resize(400, 600);

        ImageViewerPaneWidgets pane_widgets;
        pane_widgets.view = view;
        pane_widgets.zoom_in = pane_buttons[0];
        pane_widgets.zoom_out = pane_buttons[1];
        pane_widgets.move_up = pane_buttons[2];
        pane_widgets.move_down = pane_buttons[3];
        pane_widgets.move_left = pane_buttons[4];
        pane_widgets.move_right = pane_buttons[5];
        pane_widgets.scale = scale;
        pane_widgets.toolbar = toolbar;
        pane_widgets.gate = list;
        // The handle comes from the hold_repeat member, which is declared above pane and therefore
        // outlives it.
        const PaneHoldState hold = hold_repeat.handle(HoldRepeat::right_side);
        pane = std::make_unique<ImageViewerPane>(pane_widgets, hold, ImageViewerPaneOptions{}, nullptr);

        ComparisonSources sources;
        sources.gallery_flat = &gallery_flat;
        sources.gallery = &gallery_media;
        sources.patient_flat = &patient_flat;
        sources.patient_media = &patient_media;
        // The sources capture this and read the fields at each call, so a test can change the
        // patient, page or suppression after construction and the list sees the new value.
        sources.chosen_patient_name = [this] {
            ++patient_name_reads;
            return chosen_patient;
        };
        sources.patient_media_pending = [] { return false; };
        sources.current_page = [this] { return current_page; };
        sources.fetch_suppressed = [this] { return suppressed; };
        // Only records the request and answers nothing. A test plays the worker by calling the
        // stored taker itself, which keeps the moment of the answer under its control.
        sources.ask_picture = [this](database::TargetName target, DataPreviewItem *item) {
            asked.append({target, item});
        };
        sources.take_answers = [this](database::TargetName target, PictureRequests::Answer taker) {
            takers.insert(target, std::move(taker));
        };
        const ComparisonListWidgets list_widgets{list, gallery, patient_button, add,  message,
                                                 name, date,    patient,        left, right};
        // Built last, because it takes the raw pointer of the finished pane and the filled
        // sources. The target is compare_second for both kinds of list, so right_hand is the only
        // thing that differs between them.
        cmp = std::make_unique<ComparisonList>(list_widgets, pane.get(), database::compare_second, list_page,
                                               right_hand, sources);
    }

    // Counts on the view having a scene by now; the form never sets one itself, so call this only
    // after the pane is built.
    bool pane_shows_picture() const { return !view->scene()->items().isEmpty(); }
};

} // namespace

class TestComparisonList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test of the same name by the _data ending and runs that
    // test once for each row, each time with a fresh form.
    void stored_pictures_are_asked_for_files_are_read_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored in the database") << true;
        QTest::newRow("kept only as a file") << false;
    }

    void stored_pictures_are_asked_for_files_are_read()
    {
        QFETCH(bool, stored);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString file = folder.filePath(QStringLiteral("kept.png"));
        QVERIFY(picture.save(file));

        ListForm form(false);
        DataPreviewItem *item = picture_item(QStringLiteral("kept"), 10);
        // Both fields are set before load_gallery, since the load already decides whether the
        // picture is read from the file or waited for.
        item->stored_in_db = stored;
        item->file_path = file;
        form.gallery_media.appendRow(item);
        form.cmp->load_gallery();

        // Both roads tell the requests: a stored picture is asked for, one
        // kept only as a file drops what the pane still waited for.
        QCOMPARE(form.asked.size(), 1);
        QCOMPARE(form.asked.first().first, database::compare_second);
        QCOMPARE(form.asked.first().second, item);
        // The stored picture has only been requested, so the pane is still empty and the name
        // blank; the file's picture is there as soon as load_gallery returns.
        QCOMPARE(form.pane_shows_picture(), !stored);
        QCOMPARE(form.name->text(), stored ? QString() : QStringLiteral("kept"));
        QCOMPARE(form.date->text(), QStringLiteral("Дата создания снимка: ") +
                                        (stored ? QString() : date_text::shown_moment(item->date_time)));
        if (!stored)
            QCOMPARE(form.view->scene()->sceneRect().size(), QSizeF(40, 30));

        // The list takes the answers of its own target only, and shows the
        // picture answered with its name and date.
        QCOMPARE(form.takers.keys(), QList<database::TargetName>{database::compare_second});
        // A size other than the file's 40 by 30, so that in the file row too the check on 64 by 48
        // proves the answer replaced what was shown.
        QImage answered(64, 48, QImage::Format_RGB32);
        answered.fill(Qt::darkBlue);
        form.takers.value(database::compare_second)(true, answered, item);
        QVERIFY(form.pane_shows_picture());
        QCOMPARE(form.view->scene()->sceneRect().size(), QSizeF(64, 48));
        QCOMPARE(form.name->text(), QStringLiteral("kept"));
        QCOMPARE(form.date->text(), QStringLiteral("Дата создания снимка: ") + date_text::shown_moment(item->date_time));
        // An answer for an item gone meanwhile shows the picture unnamed.
        form.takers.value(database::compare_second)(true, answered, nullptr);
        QCOMPARE(form.name->text(), QString());
        QCOMPARE(form.date->text(), QStringLiteral("Дата создания снимка: "));
    }

    void buttons_act_only_on_their_page()
    {
        ListForm form(false);
        form.chosen_patient = QStringLiteral("Иванова Анна Петровна");
        form.current_page = list_page + 1;
        form.cmp->patient_button();
        QCOMPARE(form.cmp->source(), int(ComparisonList::gallery_source));
        QVERIFY(!form.patient_button->isChecked());
        // No reads at all: off its page the click stops before it even asks who the patient is.
        QCOMPARE(form.patient_name_reads, 0);

        form.current_page = list_page;
        form.cmp->patient_button();
        QCOMPARE(form.cmp->source(), int(ComparisonList::patient_source));
        QVERIFY(form.patient_button->isChecked());
        QVERIFY(!form.gallery->isChecked());
        QVERIFY(!form.add->isEnabled());
        QCOMPARE(form.patient->text(), QStringLiteral("Пациент: Иванова Анна Петровна"));
    }

    void right_hand_list_reloads_the_patient_and_keeps_its_picture_data()
    {
        QTest::addColumn<bool>("right_hand");
        QTest::addColumn<int>("reads");       // of the chosen patient, after two clicks
        QTest::addColumn<bool>("kept");       // the picture, once the list has no current row
        // Two clicks read the patient once, so the second click on the source already chosen does
        // not load again; clearing the current row then empties the pane.
        QTest::newRow("left-hand list") << false << 1 << false;
        QTest::newRow("right-hand list") << true << 2 << true;
    }

    void right_hand_list_reloads_the_patient_and_keeps_its_picture()
    {
        QFETCH(bool, right_hand);
        QFETCH(int, reads);
        QFETCH(bool, kept);
        ListForm form(right_hand);
        form.chosen_patient = QStringLiteral("Иванова Анна Петровна");
        QTemporaryDir folder;
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        DataPreviewItem *item = picture_item(QStringLiteral("patient"), 5);
        item->file_path = folder.filePath(QStringLiteral("patient.png"));
        QVERIFY(picture.save(item->file_path));
        form.patient_media.appendRow(item);

        form.cmp->patient_button();
        form.cmp->patient_button();
        QCOMPARE(form.patient_name_reads, reads);
        // Needed before the row is cleared: without a picture here, the left-hand row would pass
        // on a pane that had been empty all along.
        QVERIFY(form.pane_shows_picture());

        // An invalid index leaves the list without a current row while its entries stay in the
        // model.
        form.list->setCurrentIndex(QModelIndex());
        QCOMPARE(form.pane_shows_picture(), kept);
    }

    void rows_the_gallery_chooses_fetch_nothing()
    {
        ListForm form(false);
        form.gallery_media.appendRow(picture_item(QStringLiteral("first"), 1));
        form.gallery_media.appendRow(picture_item(QStringLiteral("second"), 2));
        form.cmp->load_gallery();
        QCOMPARE(form.asked.size(), 1);
        // Stands for the time when the gallery sets the row itself: the change below must leave
        // the count at 1.
        form.suppressed = true;
        form.list->setCurrentIndex(form.cmp->proxy()->index(0, 0));
        QCOMPARE(form.asked.size(), 1);
        form.suppressed = false;
        form.cmp->step(-1);
        QCOMPARE(form.list->currentIndex().row(), 0); // the first row: no step before it
        form.cmp->step(1);
        // One request from the load and one from this step. The total also shows that neither the
        // suppressed change nor the step before the first row asked for anything.
        QCOMPARE(form.asked.size(), 2);
        QCOMPARE(form.asked.last().second->text(), QStringLiteral("second"));
    }
};

// Creates the QApplication that the widgets and pixmaps need before any test runs. The moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestComparisonList)
#include "test_comparison_list.moc"
