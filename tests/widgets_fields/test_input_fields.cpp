/*
 * Drives real widgets with synthetic wheel events, mouse clicks, resizes and model edits, then
 * reads back their values, focus policies, style sheets and computed texts. Several tests are
 * table-driven: a function ending in _data fills the rows, and Qt Test runs its partner once per
 * row with the values fetched by QFETCH. The wheel test gets its widget from make_field and its
 * events from send_wheel, while the flash tests poll flash_ended. Each run builds its own widgets,
 * so no test relies on what another left behind. Widths for the text-cutting checks are measured
 * with the widget's own font, which keeps them independent of the fonts installed.
 */
#include "elided_label.h"
#include "error_animated_combo_box.h"
#include "error_animated_date_edit.h"
#include "error_animated_line_edit.h"
#include "error_animated_text_edit.h"
#include "multi_list_widget.h"
#include "none_autofocus_combo_box.h"
#include "none_autofocus_data_edit.h"
#include "none_autofocus_double_spin_box.h"
#include "none_autofocus_slider.h"
#include "none_autofocus_spin_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// A field under test and how to read its value.
struct Field
{
    // Not owned here: the parent given to make_field deletes it.
    QWidget *widget = nullptr;
    // Captures the concrete widget pointer, so one test body can compare an int, a double or a
    // date as QVariant. It may be called only while the widget is alive.
    std::function<QVariant()> value;
};

using FieldFactory = std::function<Field(QWidget *parent)>;

// Builds the field named by kind and gives it a starting value away from both ends of its range.
// At a limit a wheel step could be clamped, and a field that handled the wheel would look like one
// that ignored it. A kind that matches no branch gets the slider.
Field make_field(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("combo")) {
        auto *w = new NoneAutofocusComboBox(parent);
        w->addItems({QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")});
        w->setCurrentIndex(1);
        return {w, [w] { return QVariant(w->currentIndex()); }};
    }
    if (kind == QLatin1String("spin")) {
        auto *w = new NoneAutofocusSpinBox(parent);
        w->setRange(0, 100);
        w->setValue(50);
        return {w, [w] { return QVariant(w->value()); }};
    }
    if (kind == QLatin1String("double")) {
        auto *w = new NoneAutofocusDoubleSpinBox(parent);
        w->setRange(0, 100);
        w->setValue(50);
        return {w, [w] { return QVariant(w->value()); }};
    }
    if (kind == QLatin1String("date")) {
        auto *w = new NoneAutofocusDataEdit(parent);
        w->setDate(QDate(2020, 6, 15));
        return {w, [w] { return QVariant(w->date()); }};
    }
    if (kind == QLatin1String("error-date")) {
        auto *w = new ErrorAnimatedDateEdit(parent);
        w->setDate(QDate(2020, 6, 15));
        return {w, [w] { return QVariant(w->date()); }};
    }
    auto *w = new NoneAutofocusSlider(parent);
    w->setOrientation(Qt::Horizontal);
    w->setRange(0, 100);
    w->setValue(50);
    return {w, [w] { return QVariant(w->value()); }};
}

// Sends a wheel turn to the centre of the target; a positive steps_down scrolls towards the end of
// the page.
void send_wheel(QWidget *target, int steps_down)
{
    const QPoint at = target->rect().center();
    // The pixel delta stays null, so the distance comes from the angle delta alone. One notch is
    // 120 units and turning down is negative: steps_down 1 gives -120.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps_down), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered as one from the window system: only such wheel events travel
    // on to the parents when the receiver leaves them unaccepted (sendEvent
    // would mark it synthetic).
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Delivery is synchronous, so callers can compare values and scroll positions right after the
    // call, and the event can live on the stack.
    qApp->notify(target, &event);
}

// Waits until a property animation that is a child of the widget has ended.
bool flash_ended(QWidget *w)
{
    // Answers for this instant; the waiting is done by the QTRY macros that call it repeatedly. An
    // animation counts for as long as the object exists below the widget, running or not, so the
    // result turns true once the object is gone.
    return w->findChildren<QPropertyAnimation *>().isEmpty();
}

} // namespace

// Qt Test calls the private slots in the order of declaration. A _data slot is tied to its test by
// name alone, so the two have to be renamed together.
class TestInputFields : public QObject
{
    Q_OBJECT

private slots:
    void wheel_goes_to_the_page_until_the_field_has_focus_data();
    void wheel_goes_to_the_page_until_the_field_has_focus();

    void error_flash_keeps_the_own_style_sheet_data();
    void error_flash_keeps_the_own_style_sheet();
    void error_flash_lasts_one_second();

    void multi_list_checks_and_face_text();
    void multi_list_face_is_cut_with_dots();
    void multi_list_follows_the_model();
    void multi_list_row_click_toggles_data();
    void multi_list_row_click_toggles();

    void elided_label_one_line();
    void elided_label_wraps_and_cuts_the_last_line();
    void elided_label_empty_paints_nothing();
};

void TestInputFields::wheel_goes_to_the_page_until_the_field_has_focus_data()
{
    QTest::addColumn<QString>("kind");
    // These strings pick the branches of make_field. "slider" has no branch of its own and reaches
    // the fallback at the end, so a new kind needs a branch there as well as an entry here.
    for (const char *kind : {"combo", "spin", "double", "date", "error-date", "slider"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Takes one field through three states: without focus, with focus, and without it again. The focus
// policy has to follow along: StrongFocus keeps the wheel from giving the field focus, and
// WheelFocus applies while the field has it.
void TestInputFields::wheel_goes_to_the_page_until_the_field_has_focus()
{
    QFETCH(QString, kind);

    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    auto *area = new QScrollArea(&window);
    outer->addWidget(area);
    auto *page = new QWidget();
    // Ten times the window's height, so the scroll bar has a range to move in. Without one, a
    // wheel passed on to the page would leave no trace to check.
    page->setMinimumHeight(3000);
    auto *column = new QVBoxLayout(page);
    auto *other = new QLineEdit(page);
    column->addWidget(other);
    const Field field = make_field(kind, page);
    column->addWidget(field.widget);
    column->addStretch();
    // The scroll area takes ownership of the page, which was created without a parent, so the page
    // and the field on it are deleted together with the window.
    area->setWidget(page);
    window.resize(300, 300);
    window.show();
    // A widget reports focus only inside the active window, so activation has to succeed before
    // any of the focus checks below.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is parked on the line edit so that the field is sure to start without it.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    QCOMPARE(field.widget->focusPolicy(), Qt::StrongFocus);
    const QVariant before = field.value();
    const int scroll_before = area->verticalScrollBar()->value();
    QVERIFY2(area->verticalScrollBar()->maximum() > 0, qPrintable(QString::number(page->height())));
    send_wheel(field.widget, 1);
    // Both this and the next check are needed: an unchanged value alone would also result if the
    // event were swallowed and the page stood still.
    QCOMPARE(field.value(), before);
    QVERIFY(area->verticalScrollBar()->value() > scroll_before);

    // Once the field has the focus (a click would give it), the wheel is its own.
    area->ensureWidgetVisible(field.widget);
    field.widget->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field.widget->hasFocus());
    QCOMPARE(field.widget->focusPolicy(), Qt::WheelFocus);
    const QVariant focused_before = field.value();
    // Taken afresh, because the first wheel turn and ensureWidgetVisible can both have moved the
    // page since scroll_before was read.
    const int scroll_focused = area->verticalScrollBar()->value();
    send_wheel(field.widget, 1);
    // Only a difference is required, since the kinds step by different amounts and in different
    // directions: a combo box goes to a later index where a spin box goes to a smaller number.
    QVERIFY2(field.value() != focused_before, qPrintable(field.value().toString()));
    QCOMPARE(area->verticalScrollBar()->value(), scroll_focused);

    other->setFocus();
    QTRY_VERIFY(!field.widget->hasFocus());
    QCOMPARE(field.widget->focusPolicy(), Qt::StrongFocus);
}

void TestInputFields::error_flash_keeps_the_own_style_sheet_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("own_sheet");
    QTest::addColumn<QString>("selector");
    // The selector column has to name the class used in the rule that the flash appends, because
    // the expected sheets are built from it.
    QTest::newRow("line edit") << "line" << "QLineEdit { color: blue; }" << "QLineEdit";
    QTest::newRow("line edit, no own sheet") << "line" << "" << "QLineEdit";
    QTest::newRow("combo box") << "combo" << "QComboBox { border: 1px solid gray; }" << "QComboBox";
    QTest::newRow("date edit") << "date" << "QDateEdit { color: navy; }" << "QDateEdit";
    QTest::newRow("text edit") << "text" << "" << "QTextEdit";
}

void TestInputFields::error_flash_keeps_the_own_style_sheet()
{
    QFETCH(QString, kind);
    QFETCH(QString, own_sheet);
    QFETCH(QString, selector);

    std::unique_ptr<QWidget> field;
    // QWidget has neither animateError nor savedStyleSheet, so closures give the four classes one
    // shape. They hold raw pointers while field owns the widget, and so must not be called once
    // field has let it go.
    std::function<void()> flash;
    std::function<QString()> saved;
    if (kind == QLatin1String("line")) {
        auto *w = new ErrorAnimatedLineEdit();
        flash = [w] { w->animateError(); };
        saved = [w] { return w->savedStyleSheet(); };
        field.reset(w);
    } else if (kind == QLatin1String("combo")) {
        auto *w = new ErrorAnimatedComboBox();
        flash = [w] { w->animateError(); };
        saved = [w] { return w->savedStyleSheet(); };
        field.reset(w);
    } else if (kind == QLatin1String("date")) {
        auto *w = new ErrorAnimatedDateEdit();
        flash = [w] { w->animateError(); };
        saved = [w] { return w->savedStyleSheet(); };
        field.reset(w);
    } else {
        auto *w = new ErrorAnimatedTextEdit();
        flash = [w] { w->animateError(); };
        saved = [w] { return w->savedStyleSheet(); };
        field.reset(w);
    }
    field->setStyleSheet(own_sheet);
    // The sheet expected after a flash. For the first row it is "QLineEdit { color: blue; }
    // QLineEdit { background-color: rgb(255, 255, 255); }"; with an empty own sheet it begins with
    // the space.
    const QString white = own_sheet + QStringLiteral(" %1 { background-color: rgb(255, 255, 255); }").arg(selector);

    flash();
    // The numbers of the colour are left open because they change while the flash runs. The prefix
    // shows that the own sheet stays in front of the added rule.
    QTRY_VERIFY(field->styleSheet().startsWith(own_sheet + QStringLiteral(" %1 { background-color: rgb(").arg(selector)));
    // The property reads black even while the sheet shows a flash colour, so progress has to be
    // followed through the sheet and not through this getter.
    QCOMPARE(field->property("color").value<QColor>(), QColor(Qt::black));
    // A second flash while the first runs keeps the same own sheet underneath.
    flash();
    // Had the second call saved the sheet it found, the running flash's background rule would be
    // part of the result and rules would pile up with each call.
    QCOMPARE(saved(), own_sheet);
    QTRY_VERIFY_WITH_TIMEOUT(flash_ended(field.get()), 5000);
    // The end state keeps one white rule behind the own sheet instead of going back to the own
    // sheet alone. The exact comparison also shows that two overlapping flashes did not leave two
    // rules.
    QCOMPARE(field->styleSheet(), white);

    // A later flash still starts from the field's own sheet, not from the
    // white rule the last one left behind.
    flash();
    QTRY_VERIFY_WITH_TIMEOUT(flash_ended(field.get()), 5000);
    QCOMPARE(saved(), own_sheet);
    QCOMPARE(field->styleSheet(), white);
}

void TestInputFields::error_flash_lasts_one_second()
{
    ErrorAnimatedLineEdit field;
    field.animateError();
    // Searched straight after the call, so the animation has to be created synchronously as a
    // child of the field. The pointers are good only until the event loop runs: the wait below
    // ends when the animation object is gone.
    const QList<QPropertyAnimation *> running = field.findChildren<QPropertyAnimation *>();
    QCOMPARE(running.size(), 1);
    QCOMPARE(running.first()->duration(), 1000);
    QCOMPARE(running.first()->propertyName(), QByteArray("color"));
    QCOMPARE(running.first()->startValue().value<QColor>(), QColor(245, 131, 136));
    QCOMPARE(running.first()->endValue().value<QColor>(), QColor(255, 255, 255));
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(flash_ended(&field), 5000);
    // The clock starts after the flash and the checks above, so it can read a little under 1000;
    // 900 leaves room for that.
    QVERIFY(clock.elapsed() >= 900);
}

void TestInputFields::multi_list_checks_and_face_text()
{
    MultiListWidget list;
    // Wide enough for all the texts used here, so that cutting does not interfere with the checks.
    list.resize(600, 30);
    list.addItems({QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")});

    auto *model = qobject_cast<QStandardItemModel *>(list.model());
    QVERIFY(model);
    for (int row = 0; row < 3; ++row) {
        // The comparison is exact, so a row must not be selectable: it can be ticked but not
        // chosen as in an ordinary combo box.
        QCOMPARE(model->item(row)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QCOMPARE(model->item(row)->checkState(), Qt::Unchecked);
    }
    // With nothing checked the face is empty, although a plain combo box would show its current
    // item, the first one added.
    QCOMPARE(list.displayText(), QString());

    // Exact, case-sensitive texts; unknown ones are ignored.
    list.setCheckedItems({QStringLiteral("альфа"), QStringLiteral("Гамма"), QStringLiteral("нет такого")});
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("Гамма")});
    QCOMPARE(list.displayText(), QStringLiteral("Гамма"));

    // Never unchecks; checked texts follow the row order.
    list.setCheckedItems({QStringLiteral("Альфа")});
    QCOMPARE(list.checkedItems(), (QStringList{QStringLiteral("Альфа"), QStringLiteral("Гамма")}));
    QCOMPARE(list.displayText(), QStringLiteral("Альфа, Гамма"));
}

void TestInputFields::multi_list_face_is_cut_with_dots()
{
    MultiListWidget list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QStringList texts{QStringLiteral("Эктропион"), QStringLiteral("Лейкоплакия"), QStringLiteral("Полип")};
    list.addItems(texts);
    list.setCheckedItems(texts);
    const QString full = texts.join(QStringLiteral(", "));
    // This test takes the room for the text to be the list's width less 26 pixels, so each resize
    // below is a text width plus 26. The first adds 10 more as slack.
    const QFontMetrics metrics(list.font());

    // Wide enough: the whole text.
    list.resize(metrics.horizontalAdvance(full) + 26 + 10, 30);
    QCOMPARE(list.displayText(), full);

    // Narrower: the longest beginning that fits together with "...".
    const int available = metrics.horizontalAdvance(full) / 2;
    list.resize(available + 26, 30);
    const QString face = list.displayText();
    QVERIFY2(face.endsWith(QStringLiteral("...")), qPrintable(face));
    const QString kept = face.chopped(3);
    QVERIFY(!kept.isEmpty());
    QVERIFY(full.startsWith(kept));
    QVERIFY(metrics.horizontalAdvance(face) <= available);
    // Together with the check above this pins the cut to one length. If 9 characters were kept,
    // those 9 and the dots must fit, while 10 and the dots must not.
    QVERIFY(metrics.horizontalAdvance(full.left(kept.size() + 1) + QStringLiteral("...")) > available);

    // Too narrow for any character: only the dots.
    list.resize(26, 30);
    // A width of 26 leaves 26 - 26 = 0 pixels for the text, so the dots are returned even though
    // they do not fit either.
    QCOMPARE(list.displayText(), QStringLiteral("..."));

    // Painting draws the face without touching it.
    list.resize(available + 26, 30);
    const QString before = list.displayText();
    // Forces a complete paint at once, without waiting for the event loop.
    list.grab();
    QCOMPARE(list.displayText(), before);
}

void TestInputFields::multi_list_follows_the_model()
{
    MultiListWidget list;
    list.resize(600, 30);
    list.addItems({QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")});
    auto *model = qobject_cast<QStandardItemModel *>(list.model());

    // The item is changed behind the list's back, so the checked texts and the face have to come
    // from the model's current state and not from a copy made in setCheckedItems.
    model->item(1)->setCheckState(Qt::Checked); // as a click in the list does
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("Б")});
    model->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(list.displayText(), QStringLiteral("Б, В"));

    // Removes "Б", which moves "В" from row 2 to row 1. Its tick has to move with the item and not
    // stay with the row number.
    list.removeItem(1);
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("В")});
    QCOMPARE(list.displayText(), QStringLiteral("В"));

    list.addItem(QStringLiteral("Г"));
    QCOMPARE(model->item(model->rowCount() - 1)->checkState(), Qt::Unchecked);
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("В")});

    // The rows are now "А", "В", "Г", so these two lines tick "А" and clear "В", leaving "А"
    // alone.
    model->item(0)->setCheckState(Qt::Checked);
    model->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("А")});
}

// The doctor clicks a row of the open list where she reads it: on its text,
// on the free space after it or on its box. Each click toggles that row once,
// and the list stays open for the next choice; also with the plain item
// delegate the study window gives its lists' pop-ups.
void TestInputFields::multi_list_row_click_toggles_data()
{
    // Distance from the row's left edge in percent of its width. 0 is a marker for the box, which
    // the test turns into a fixed offset of 8 pixels.
    QTest::addColumn<int>("x_percent");
    QTest::addColumn<bool>("plain_delegate");
    for (bool plain : {false, true}) {
        const char *delegate = plain ? "plain delegate" : "own delegate";
        QTest::addRow("on the text, %s", delegate) << 30 << plain;
        QTest::addRow("after the text, %s", delegate) << 90 << plain;
        QTest::addRow("on the box, %s", delegate) << 0 << plain;
    }
}

void TestInputFields::multi_list_row_click_toggles()
{
    QFETCH(int, x_percent);
    QFETCH(bool, plain_delegate);
    MultiListWidget list;
    // A view does not take ownership of its delegate, so the new one is parented to the view and
    // goes away with it.
    if (plain_delegate)
        list.view()->setItemDelegate(new QStyledItemDelegate(list.view()));
    list.resize(300, 30);
    list.addItems({QStringLiteral("Нет"), QStringLiteral("Боли"), QStringLiteral("Бели")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.showPopup();
    QAbstractItemView *view = list.view();
    // Row rectangles are meaningful only once the pop-up is open and laid out.
    QTRY_VERIFY(view->isVisible());

    const QRect row = view->visualRect(list.model()->index(1, 0));
    // The box sits at the row's start: a few pixels in reach it.
    const int x = x_percent == 0 ? row.left() + 8 : row.left() + row.width() * x_percent / 100;
    const QPoint at(x, row.center().y());
    // visualRect works in viewport coordinates, and the viewport is also the widget that receives
    // an item view's mouse events.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // If both the view and the delegate toggled the row on one click, the two changes would cancel
    // out and this list would be empty.
    QCOMPARE(list.checkedItems(), QStringList{QStringLiteral("Боли")});
    QVERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list.checkedItems(), QStringList());
    QVERIFY(view->isVisible());
    list.hidePopup();
}

void TestInputFields::elided_label_one_line()
{
    ElidedLabel label;
    const QFontMetrics metrics(label.font());
    const QString text = QStringLiteral("Иванова Мария Петровна, городская женская консультация номер семь, кабинет 12");
    label.setText(text);
    // One line high and a third of the text's width, which forces a cut and leaves no second line
    // to wrap onto.
    label.resize(metrics.horizontalAdvance(text) / 3, metrics.height());

    const QVector<ElidedLabel::Line> lines = label.visibleLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().top, 0);
    QVERIFY(lines.first().text.endsWith(QChar(0x2026)));
    // The ellipsis here is a single character, so dropping one leaves the kept text; the multi
    // list's face ends in three separate dots.
    QVERIFY(text.startsWith(lines.first().text.chopped(1)));
    QVERIFY(metrics.horizontalAdvance(lines.first().text) <= label.width());

    // A short text in a taller one-line label is centred vertically, uncut.
    label.setText(QStringLiteral("Коротко"));
    label.resize(metrics.horizontalAdvance(QStringLiteral("Коротко")) * 3, metrics.height() + 10);
    const QVector<ElidedLabel::Line> short_lines = label.visibleLines();
    QCOMPARE(short_lines.size(), 1);
    QCOMPARE(short_lines.first().text, QStringLiteral("Коротко"));
    // The label is 10 pixels taller than the line, so half of that, 5, lies above it.
    QCOMPARE(short_lines.first().top, 5);
}

void TestInputFields::elided_label_wraps_and_cuts_the_last_line()
{
    ElidedLabel label;
    const QFontMetrics metrics(label.font());
    QString text;
    // The numbers make the words distinct, so the comparison with the start of the text catches a
    // word that was skipped or repeated between lines.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("слово%1 ").arg(i);
    text = text.trimmed();
    label.setText(text);
    label.resize(metrics.horizontalAdvance(QStringLiteral("слово00 слово00 слово00")), metrics.lineSpacing() * 5);

    const QVector<ElidedLabel::Line> lines = label.visibleLines();
    QVERIFY(lines.size() >= 3);
    QString shown;
    for (int i = 0; i < lines.size() - 1; ++i) {
        QVERIFY(!lines[i].text.endsWith(QChar(0x2026)));
        // Measured without the space at the break, which stays in the line's text and may hang
        // over the edge.
        QVERIFY(metrics.horizontalAdvance(lines[i].text.trimmed()) <= label.width());
        QCOMPARE(lines[i + 1].top, lines[i].top + metrics.lineSpacing());
        // Joined untrimmed, because the spaces at the breaks are needed to rebuild the original
        // text.
        shown += lines[i].text;
    }
    const ElidedLabel::Line &last = lines.last();
    QVERIFY(last.text.endsWith(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(last.text) <= label.width());
    // The last line has to fit in full, not be clipped by the bottom edge.
    QVERIFY(last.top + metrics.lineSpacing() <= label.height());
    shown += last.text.chopped(1);
    QVERIFY(text.startsWith(shown));

    // Enough room for everything: no ellipsis at all.
    label.resize(label.width(), metrics.lineSpacing() * 40);
    // There are 40 words and room for 40 lines, so the text would fit even with one word on each
    // line.
    const QVector<ElidedLabel::Line> all = label.visibleLines();
    QString joined;
    for (const ElidedLabel::Line &line : all)
        joined += line.text;
    // Equality covers both ends: an ellipsis would add a character, and a lost space or word would
    // shorten the result.
    QCOMPARE(joined, text);
}

void TestInputFields::elided_label_empty_paints_nothing()
{
    ElidedLabel label;
    label.resize(200, 40);
    QVERIFY(label.visibleLines().isEmpty());
    QImage image(label.size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared before its alpha values can mean
    // anything.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image;
    // otherwise the fill would make the pixels opaque and hide what the label itself draws.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);

    // The counterpart of the check above: without it the test would also pass if rendering put
    // nothing into the image whatever the text.
    label.setText(QStringLiteral("Текст"));
    image.fill(Qt::transparent);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
        for (int x = 0; x < image.width() && !painted; ++x)
            painted = qAlpha(image.pixel(x, y)) != 0;
    QVERIFY(painted);
}

// Supplies a main that creates the QApplication before any widget. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInputFields)
#include "test_input_fields.moc"
