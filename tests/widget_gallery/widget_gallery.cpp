// Shows every widget of the kit, one card each. With --shots <dir> it saves a
// PNG of each card into <dir> and quits; otherwise it opens a browsable
// window with all cards.

#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "frameless_window_caption.h"
#include "frameless_window_manager.h"
#include "resizable_frame_item.h"
#include "zoomed_graphics_view.h"

#if __has_include("elided_label.h")
#include "elided_label.h"
// Defined only when the compiler finds the header, so the gallery still builds where a widget is
// absent; cards() tests the same macro and leaves that card out.
#define HAVE_ELIDED_LABEL 1
#endif
#if __has_include("pop_up_widget.h")
#include "pop_up_widget.h"
#define HAVE_POP_UP 1
#endif
#if __has_include("save_delete_progress_widget.h")
#include "save_delete_progress_widget.h"
#define HAVE_PROGRESS 1
#endif
#if __has_include("message_waiting_widget.h")
#include "message_waiting_widget.h"
#define HAVE_WAITING 1
#endif
#if __has_include("none_autofocus_combo_box.h") && __has_include("none_autofocus_spin_box.h") \
    && __has_include("none_autofocus_double_spin_box.h") && __has_include("none_autofocus_data_edit.h") \
    && __has_include("none_autofocus_slider.h")
#include "none_autofocus_combo_box.h"
#include "none_autofocus_data_edit.h"
#include "none_autofocus_double_spin_box.h"
#include "none_autofocus_slider.h"
#include "none_autofocus_spin_box.h"
#define HAVE_NONE_AUTOFOCUS 1
#endif
#if __has_include("error_animated_line_edit.h") && __has_include("error_animated_combo_box.h") \
    && __has_include("error_animated_date_edit.h") && __has_include("error_animated_text_edit.h")
#include "error_animated_combo_box.h"
#include "error_animated_date_edit.h"
#include "error_animated_line_edit.h"
#include "error_animated_text_edit.h"
#define HAVE_ERROR_ANIMATED 1
#endif
#if __has_include("multi_list_widget.h")
#include "multi_list_widget.h"
#define HAVE_MULTI_LIST 1
#endif
#if __has_include("page_manager.h")
#include "page_manager.h"
#define HAVE_PAGE_MANAGER 1
#endif
#if __has_include("search_filter_button.h")
#include "search_filter_button.h"
#define HAVE_SEARCH_FILTER 1
#endif
#if __has_include("shortcut_entry_edit.h")
#include "shortcut_entry_edit.h"
#define HAVE_SHORTCUT_ENTRY 1
#endif
#if __has_include("right_sliding_button.h") && __has_include("up_sliding_button.h")
#include "right_sliding_button.h"
#include "up_sliding_button.h"
#define HAVE_SLIDING 1
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGraphicsPixmapItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A card: a named top-level widget to show and photograph. `settle` runs
// after the card is shown (to start animations) and `delay_ms` is how long to
// let them run before the shot.
struct Card
{
    // The list entry when browsing and the file name of the shot: page_manager becomes
    // page_manager.png. Two cards with one name would write to the same file.
    QString name;
    // Builds a new widget without a parent at each call and passes ownership to the caller, which
    // holds it in a unique_ptr.
    std::function<QWidget *()> make;
    // Gets the widget that make returned, already shown. May be empty, so callers test it first:
    // calling an empty std::function throws.
    std::function<void(QWidget *)> settle;
    // Read by take_shots() alone; in the browsing window the animations just run on. Timers that
    // settle starts have to fire within it to show in the shot.
    int delay_ms = 50;
};

// A picture with some structure, so zooming and panning show.
QPixmap sample_picture(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(120, 40, 50));
    gradient.setColorAt(1, QColor(230, 150, 140));
    p.fillRect(pixmap.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 160), 3));
    // Horizontal radii run 40, 100, 160 and so on while below the width, the vertical ones at
    // three quarters of that (40 gives 30). In a 300 by 180 picture the ring of 160 by 120 already
    // passes the edges and leaves arcs in the corners only.
    for (int r = 40; r < size.width(); r += 60)
        p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r * 3 / 4);
    p.setPen(QColor(37, 72, 92));
    p.setFont(QFont(QApplication::font().family(), 28, QFont::Bold));
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8("Orvanta"));
    return pixmap;
}

// The host has no parent, so the caller owns it. Its layout is a QVBoxLayout holding the heading;
// the card builders cast host->layout() to that type without a check, so another layout type here
// would break them.
QWidget *card_host(const QString &heading, QSize size = QSize(520, 260))
{
    auto *host = new QWidget;
    host->setObjectName("galleryCard");
    // Selecting by object name keeps the grey on the host itself. A bare background-color rule
    // would cascade to the child widgets and repaint the very widgets the card is meant to show.
    host->setStyleSheet("#galleryCard { background-color: rgb(245, 245, 245); }");
    host->resize(size);
    auto *layout = new QVBoxLayout(host);
    auto *label = new QLabel(heading, host);
    label->setStyleSheet("color: rgb(37, 72, 92); font-weight: bold;");
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(label);
    return host;
}

// A frameless window as the forms build it: content, caption strip, body.
QWidget *frameless_window(const QString &title, int buttons, bool resizable, bool shadow, bool maximised = false)
{
    auto *window = new QWidget;
    window->resize(480, 300);
    auto *content = new QWidget(window);
    content->setObjectName("widgetInterface");
    auto *layout = new QVBoxLayout(content);
    auto *caption = new QWidget(content);
    caption->setObjectName("widgetCaption");
    caption->setFixedHeight(30);
    layout->addWidget(caption);
    auto *body = new QLabel(QString::fromUtf8("Содержимое окна"), content);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body, 1);
    auto *manager = new FramelessWindowManager(window);
    manager->setContentWidget(content, resizable, shadow);
    manager->setCaptionWidget(caption, buttons);
    manager->setWindowTitle(title);
    // buttons is a bit mask that goes to the caption whole; the MenuButton bit also needs a menu
    // to open. The window is the menu's parent and deletes it with itself.
    if (buttons & FramelessWindowCaption::MenuButton) {
        auto *menu = new QMenu(window);
        menu->addAction(QString::fromUtf8("Настройки"));
        menu->addAction(QString::fromUtf8("О программе"));
        manager->setCaptionMenu(menu);
    }
    if (maximised)
        manager->showMaximized();
    return window;
}

// The stylesheet replaces the native look, so it has to spell out the disabled state too:
// zoomed_view_card() disables a button whose limit is reached, and the dimmed text shows it.
QToolButton *arrow_button(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(36, 36);
    button->setStyleSheet("QToolButton { background-color: rgb(152, 169, 178); color: white; border: 0; "
                          "font-weight: bold; } QToolButton:disabled { background-color: rgb(170, 170, 170); "
                          "color: rgb(220, 220, 220); }");
    return button;
}

// Button clicks go to the ZoomedGraphicsView, and its limit signals come back to switch off the
// button that can go no further, or to switch it on again.
QWidget *zoomed_view_card()
{
    QWidget *host = card_host(QString::fromUtf8("ZoomedGraphicsView: кнопки гаснут на пределах"), QSize(560, 360));
    auto *row = new QHBoxLayout;
    auto *strip = new QVBoxLayout;
    auto *view = new QGraphicsView(host);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *scene = new QGraphicsScene(view);
    scene->addPixmap(sample_picture(QSize(800, 600)));
    scene->setSceneRect(0, 0, 800, 600);
    view->setScene(scene);
    auto *zoom = new ZoomedGraphicsView(view);
    zoom->set_zoom_modifiers(Qt::NoModifier);
    zoom->set_zoom_limited(true);
    // The order matters: the limit connections below address the buttons by index, 0 and 1 for
    // zooming in and out, 2 to 5 for up, down, left and right. A row added or moved here needs
    // those indexes changed as well.
    const std::pair<QString, void (ZoomedGraphicsView::*)(int)> actions[] = {
        {"+", &ZoomedGraphicsView::zoom_in},     {"-", &ZoomedGraphicsView::zoom_out},
        {"\u2191", &ZoomedGraphicsView::move_up}, {"\u2193", &ZoomedGraphicsView::move_down},
        {"\u2190", &ZoomedGraphicsView::move_left}, {"\u2192", &ZoomedGraphicsView::move_right},
    };
    QList<QToolButton *> buttons;
    for (const auto &action : actions) {
        QToolButton *button = arrow_button(action.first, host);
        // Copied out so that the lambda can hold it by value; the table is a local array and is
        // gone once the card is returned.
        const auto slot = action.second;
        QObject::connect(button, &QToolButton::clicked, zoom, [zoom, slot] { (zoom->*slot)(100); });
        strip->addWidget(button);
        buttons.append(button);
    }
    strip->addStretch();
    // Makes a slot for one button. The button pointer is captured by value because the slot
    // outlives this function, and the flag is inverted: a limit of true disables the button, false
    // brings it back.
    auto enable = [](QToolButton *b) { return [b](bool limit) { b->setEnabled(!limit); }; };
    QObject::connect(zoom, &ZoomedGraphicsView::view_zoom_in_limit_state, buttons[0], enable(buttons[0]));
    QObject::connect(zoom, &ZoomedGraphicsView::view_zoom_out_limit_state, buttons[1], enable(buttons[1]));
    QObject::connect(zoom, &ZoomedGraphicsView::view_move_up_limit_state, buttons[2], enable(buttons[2]));
    QObject::connect(zoom, &ZoomedGraphicsView::view_move_down_limit_state, buttons[3], enable(buttons[3]));
    QObject::connect(zoom, &ZoomedGraphicsView::view_move_left_limit_state, buttons[4], enable(buttons[4]));
    QObject::connect(zoom, &ZoomedGraphicsView::view_move_right_limit_state, buttons[5], enable(buttons[5]));
    row->addLayout(strip);
    row->addWidget(view, 1);
    static_cast<QVBoxLayout *>(host->layout())->addLayout(row, 1);
    // settle receives only the host, so the zoom object travels as a dynamic property, stored as
    // QObject * and cast back there. The property does not own it.
    host->setProperty("zoom", QVariant::fromValue<QObject *>(zoom));
    return host;
}

QWidget *clicked_view_card()
{
    QWidget *host = card_host(QString::fromUtf8("clickedGraphicsView: двойной щелчок и колесо — сигналами"));
    auto *view = new clickedGraphicsView(host);
    view->setBackgroundBrush(Qt::white);
    view->setFrameShape(QFrame::NoFrame);
    auto *scene = new clickedGraphicsScene(view);
    scene->addPixmap(sample_picture(QSize(300, 180)));
    view->setScene(scene);
    auto *log = new QLabel(QString::fromUtf8("Щёлкните дважды по картинке"), host);
    QObject::connect(view, &clickedGraphicsView::graphicsViewDoubleClickEvent, log,
                     [log](QMouseEvent *, clickedGraphicsView *) { log->setText(QString::fromUtf8("Двойной щелчок")); });
    // The event is read while the signal is being delivered, and only a number from it is kept.
    // One notch of an ordinary mouse wheel, turned away from the user, gives 120.
    QObject::connect(view, &clickedGraphicsView::graphicsViewWheelEvent, log, [log](QWheelEvent *event) {
        log->setText(QString::fromUtf8("Колесо: %1").arg(event->angleDelta().y()));
    });
    host->layout()->addWidget(view);
    host->layout()->addWidget(log);
    return host;
}

QWidget *frame_item_card()
{
    QWidget *host = card_host(QString::fromUtf8("ResizableFrameItem: область баланса белого"), QSize(520, 360));
    auto *view = new QGraphicsView(host);
    view->setFrameShape(QFrame::NoFrame);
    auto *scene = new QGraphicsScene(view);
    QGraphicsPixmapItem *picture = scene->addPixmap(sample_picture(QSize(440, 280)));
    picture->setData(0, QStringLiteral("frameItem"));
    auto *frame = new ResizableFrameItem(picture, 0);
    frame->setRect(120, 70, 180, 120);
    frame->createSizeGrip();
    view->setScene(scene);
    host->layout()->addWidget(view);
    return host;
}

// Only describes the cards: no widget exists until a make function is called, so main() can list
// the names without building anything. The order here is the order of the shots and of the list
// rows.
std::vector<Card> cards()
{
    std::vector<Card> list;
    list.push_back({"frameless_main_window",
                    [] { return frameless_window(QString::fromUtf8("Orvanta — Камера 1"), 7, true, false); },
                    nullptr, 50});
    list.push_back({"frameless_dialog",
                    [] { return frameless_window(QString::fromUtf8("Добавить пациента"), 1, false, true); }, nullptr,
                    50});
    list.push_back({"frameless_menu_caption",
                    [] { return frameless_window(QString::fromUtf8("Просмотр изображения"), 11, true, true); },
                    nullptr, 50});
    list.push_back({"zoomed_graphics_view", zoomed_view_card,
                    [](QWidget *host) {
                        // Undoes what zoomed_view_card() stored, then reaches the view as the
                        // parent of the zoom object; giving that object another parent would leave
                        // view null here.
                        auto *zoom = qobject_cast<ZoomedGraphicsView *>(host->property("zoom").value<QObject *>());
                        auto *view = qobject_cast<QGraphicsView *>(zoom->parent());
                        // Done after show() rather than in the builder, because the scale is
                        // worked out from the viewport's size, which the layout has settled only
                        // once the card is shown.
                        view->fitInView(view->sceneRect(), Qt::KeepAspectRatio);
                        zoom->zoom_in(300);
                        // Fires within the 700 ms of this card, since wait() keeps handling
                        // events, and leaves about 250 ms before the shot. A delay beyond delay_ms
                        // would have the picture taken before the moves. With zoom as the context
                        // object the call is dropped if the card is destroyed first.
                        QTimer::singleShot(450, zoom, [zoom] {
                            zoom->move_right(100);
                            zoom->move_up(300);
                            zoom->refresh_limits();
                        });
                    },
                    700});
    list.push_back({"clicked_graphics_view", clicked_view_card, nullptr, 50});
    list.push_back({"resizable_frame_item", frame_item_card, nullptr, 50});

#ifdef HAVE_ELIDED_LABEL
    list.push_back({"elided_label",
                    [] {
                        QWidget *host = card_host("ElidedLabel");
                        auto *label = new ElidedLabel(host);
                        label->setFixedHeight(36);
                        label->setText(QString::fromUtf8("Иванова Мария Петровна, 12.03.1985, кольпоскопия, "
                                                         "длинная строка, которая не помещается в ширину"));
                        host->layout()->addWidget(label);
                        static_cast<QVBoxLayout *>(host->layout())->addStretch();
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_NONE_AUTOFOCUS
    list.push_back({"none_autofocus_fields",
                    [] {
                        QWidget *host = card_host("NoneAutofocus*", QSize(420, 260));
                        auto *form = new QFormLayout;
                        auto *combo = new NoneAutofocusComboBox(host);
                        combo->addItems({QString::fromUtf8("Кольпоскоп"), QString::fromUtf8("HDMI камера")});
                        form->addRow("ComboBox", combo);
                        auto *spin = new NoneAutofocusSpinBox(host);
                        spin->setValue(42);
                        form->addRow("SpinBox", spin);
                        auto *dspin = new NoneAutofocusDoubleSpinBox(host);
                        dspin->setValue(1.25);
                        form->addRow("DoubleSpinBox", dspin);
                        auto *date = new NoneAutofocusDataEdit(host);
                        date->setDate(QDate(2024, 5, 17));
                        form->addRow("DataEdit", date);
                        auto *slider = new NoneAutofocusSlider(host);
                        slider->setOrientation(Qt::Horizontal);
                        slider->setValue(60);
                        form->addRow("Slider", slider);
                        // The labels that addRow() made from the texts have no parent until now;
                        // adding the form to the host's layout gives them the host as parent,
                        // which shows and deletes them with the card.
                        static_cast<QVBoxLayout *>(host->layout())->addLayout(form);
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_ERROR_ANIMATED
    list.push_back({"error_animated_fields",
                    [] {
                        QWidget *host = card_host(QString::fromUtf8("ErrorAnimated*: подсветка пустых полей"),
                                                  QSize(420, 300));
                        auto *form = new QFormLayout;
                        auto *line = new ErrorAnimatedLineEdit(host);
                        form->addRow(QString::fromUtf8("Фамилия"), line);
                        auto *combo = new ErrorAnimatedComboBox(host);
                        combo->setEditable(true);
                        form->addRow(QString::fromUtf8("Врач"), combo);
                        auto *date = new ErrorAnimatedDateEdit(host);
                        form->addRow(QString::fromUtf8("Дата"), date);
                        auto *text = new ErrorAnimatedTextEdit(host);
                        text->setFixedHeight(60);
                        form->addRow(QString::fromUtf8("Описание"), text);
                        static_cast<QVBoxLayout *>(host->layout())->addLayout(form);
                        return host;
                    },
                    [](QWidget *host) {
                        // The host's children are searched by type, so this needs no stored
                        // pointers, and a further field of one of these four kinds is animated
                        // without a change here. The shot follows about 150 ms after the start.
                        for (auto *line : host->findChildren<ErrorAnimatedLineEdit *>())
                            line->animateError();
                        for (auto *combo : host->findChildren<ErrorAnimatedComboBox *>())
                            combo->animateError();
                        for (auto *date : host->findChildren<ErrorAnimatedDateEdit *>())
                            date->animateError();
                        for (auto *text : host->findChildren<ErrorAnimatedTextEdit *>())
                            text->animateError();
                    },
                    150});
#endif
#ifdef HAVE_MULTI_LIST
    list.push_back({"multi_list_widget",
                    [] {
                        QWidget *host = card_host("MultiListWidget");
                        auto *multi = new MultiListWidget(host);
                        multi->addItems({QString::fromUtf8("Эктропион"), QString::fromUtf8("Лейкоплакия"),
                                         QString::fromUtf8("Мозаика"), QString::fromUtf8("Пунктация")});
                        multi->setCheckedItems({QString::fromUtf8("Эктропион"), QString::fromUtf8("Мозаика")});
                        host->layout()->addWidget(multi);
                        static_cast<QVBoxLayout *>(host->layout())->addStretch();
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_PAGE_MANAGER
    list.push_back({"page_manager",
                    [] {
                        QWidget *host = card_host("PageManager / RibbonTabBar", QSize(820, 300));
                        auto *holder = new QWidget(host);
                        holder->setFixedHeight(60);
                        auto *pages = new QStackedWidget(host);
                        const QStringList names = {QString::fromUtf8("Камера"), QString::fromUtf8("Пациенты"),
                                                   QString::fromUtf8("Фото"), QString::fromUtf8("Атлас")};
                        for (const QString &name : names)
                            pages->addWidget(new QLabel(name, pages));
                        auto *manager = new PageManager(holder, pages);
                        // The constructor is given the tab holder and the pages but not the host;
                        // this makes the host delete the manager along with the card.
                        manager->setParent(host);
                        for (int i = 0; i < names.size(); ++i)
                            manager->setPageTab(i, names[i], QString(), QString());
                        manager->setCurrentPage(1);
                        host->layout()->addWidget(holder);
                        host->layout()->addWidget(pages);
                        return host;
                    },
                    nullptr, 100});
#endif
#ifdef HAVE_SEARCH_FILTER
    list.push_back({"search_filter_button",
                    [] {
                        QWidget *host = card_host("SearchFilterButton");
                        auto *button = new SearchFilterButton(host);
                        button->addFilter(QString::fromUtf8("По фамилии"));
                        button->addFilter(QString::fromUtf8("По дате рождения"));
                        button->addFilter(QString::fromUtf8("По телефону"));
                        button->setCurrentFilter(1);
                        host->layout()->addWidget(button);
                        static_cast<QVBoxLayout *>(host->layout())->addStretch();
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_SHORTCUT_ENTRY
    list.push_back({"shortcut_entry_edit",
                    [] {
                        QWidget *host = card_host("ShortcutEntryEdit");
                        auto *edit = new ShortcutEntryEdit(host);
                        edit->setText("Ctrl+F5");
                        host->layout()->addWidget(edit);
                        static_cast<QVBoxLayout *>(host->layout())->addStretch();
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_SLIDING
    list.push_back({"sliding_buttons",
                    [] {
                        QWidget *host = card_host("RightSlidingButton / UpSlidingButton", QSize(420, 260));
                        auto *row = new QHBoxLayout;
                        row->addWidget(new RightSlidingButton(host));
                        row->addStretch();
                        auto *up = new UpSlidingButton(host);
                        up->setMinimumWidth(120);
                        row->addWidget(up, 0, Qt::AlignBottom);
                        static_cast<QVBoxLayout *>(host->layout())->addLayout(row, 1);
                        return host;
                    },
                    nullptr, 50});
#endif
#ifdef HAVE_PROGRESS
    list.push_back({"save_delete_progress_widget",
                    [] {
                        QWidget *host = card_host("SaveDeleteProgressWidget", QSize(560, 300));
                        auto *progress = new SaveDeleteProgressWidget(false, host);
                        progress->setProgressMaximum(12);
                        progress->setProgressValue(5);
                        host->setProperty("overlay", QVariant::fromValue<QObject *>(progress));
                        return host;
                    },
                    [](QWidget *host) {
                        // An unchecked cast, valid because the builder above stores this very type
                        // under the same name; the two have to change together.
                        auto *progress = static_cast<SaveDeleteProgressWidget *>(host->property("overlay").value<QObject *>());
                        progress->show();
                        // take_shots() photographs the widget named by this property instead of
                        // the host. The panel is asked for after show(), and the property is only
                        // a pointer to it, without ownership.
                        host->setProperty("shot", QVariant::fromValue<QObject *>(progress->panelWidget()));
                    },
                    300});
#endif
#ifdef HAVE_WAITING
    list.push_back({"message_waiting_widget",
                    [] {
                        QWidget *host = card_host("MessageWaitingWidget", QSize(560, 300));
                        auto *waiting = new MessageWaitingWidget(host);
                        host->setProperty("overlay", QVariant::fromValue<QObject *>(waiting));
                        return host;
                    },
                    [](QWidget *host) {
                        auto *waiting = static_cast<MessageWaitingWidget *>(host->property("overlay").value<QObject *>());
                        waiting->show(QString::fromUtf8("Подключение к базе данных..."));
                        host->setProperty("shot", QVariant::fromValue<QObject *>(waiting->panelWidget()));
                    },
                    300});
#endif
#ifdef HAVE_POP_UP
    // The pop-up is a top-level widget without a card host. The callers show it through a QWidget
    // pointer, and QWidget::show() is not virtual, so settle calls show() again on the real type
    // to reach a version the class may declare itself.
    list.push_back({"pop_up_widget",
                    [] {
                        auto *popup = new PopUpWidget;
                        popup->setPopupText(QString::fromUtf8("Снимок сохранён"));
                        return popup;
                    },
                    [](QWidget *popup) { static_cast<PopUpWidget *>(popup)->show(); }, 400});
#endif
    return list;
}

// Lets at least ms milliseconds pass while painting, timers and animations go on; a plain sleep
// would freeze them. The clock is read only between passes, so a slow event handler can stretch
// the wait.
void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int take_shots(const QString &dir)
{
    QDir().mkpath(dir);
    QTextStream out(stdout);
    int failures = 0;
    for (const Card &card : cards()) {
        std::unique_ptr<QWidget> widget(card.make());
        // Comes before settle, which needs the widget laid out and on screen: the zoom card fits
        // its picture to the view, and the overlays open over their host.
        widget->show();
        if (card.settle)
            card.settle(widget.get());
        wait(card.delay_ms);
        const QString path = dir + "/" + card.name + ".png";
        // Overlays live in panel windows of their own: photograph the panel.
        QWidget *target = qobject_cast<QWidget *>(widget->property("shot").value<QObject *>());
        // A card that never set the property yields a null QObject pointer, qobject_cast keeps it
        // null, and the card itself is photographed.
        if (!target)
            target = widget.get();
        // grab() renders the widget and its children into a pixmap, so other windows lying over it
        // do not show. The .png ending of the path chooses the format.
        if (target->grab().save(path)) {
            out << path << "\n";
        } else {
            out << "cannot save " << path << "\n";
            ++failures;
        }
        // The stream buffers its text; flushing per card lets a reader of the output follow along
        // and keeps the earlier lines if a later card ends the program.
        out.flush();
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets, pixmaps and fonts need the application object first. It also takes out the options
    // Qt itself understands, such as -platform, before the arguments are read below.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shots = args.indexOf("--shots");
    if (shots >= 0) {
        // With --shots as the last word it sits at index 1 of 2 arguments, and 2 >= 2 gives exit
        // code 2. With a directory there are 3 arguments and index 2 is the path. take_shots()
        // returns 0 or 1, so 2 stays distinct.
        if (shots + 1 >= args.size()) {
            QTextStream(stderr) << "usage: widget_gallery [--shots <dir>]\n";
            return 2;
        }
        return take_shots(args.at(shots + 1));
    }

    // Browsing: a list of cards on the left; each opens in its own window.
    QListWidget list;
    list.setWindowTitle("Orvanta widget gallery");
    // The list widget is filled in this order and not sorted, so a row number is an index into
    // this vector.
    std::vector<Card> all = cards();
    for (const Card &card : all)
        list.addItem(card.name);
    // Owns the opened windows until main() ends: closing one merely hides it, and activating the
    // same entry again opens a new copy. Declared after app, so the widgets are destroyed before
    // the application object.
    std::vector<std::unique_ptr<QWidget>> open;
    QObject::connect(&list, &QListWidget::itemActivated, &list, [&](QListWidgetItem *item) {
        const Card &card = all.at(list.row(item));
        open.emplace_back(card.make());
        open.back()->show();
        // Nothing is photographed here, so delay_ms and the "shot" property go unread; the event
        // loop carries the animations.
        if (card.settle)
            card.settle(open.back().get());
    });
    list.resize(320, 480);
    list.show();
    return app.exec();
}
