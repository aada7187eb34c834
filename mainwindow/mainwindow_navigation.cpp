/*
 * Builds the row of seven page tabs and runs what each page needs when it is entered or left,
 * writes the window title from the camera's type and state, and moves the camera view between its
 * normal place and the full screen. One index ties a tab, its page and its entry in page_tabs
 * together, so the numbers tested on a page change follow the order of that table. There is one
 * camera view for both screens: it is reparented, not copied, so whatever takes it must also give
 * it back.
 */
#include "mainwindow.h"
#include "patients_page.h"

#include "camera_page.h"
#include "ui_mainwindow.h"

#include "negatoscope_page.h"

#include "camera.h"
#include "clicked_graphics_view.h"
#include "common_helpers.h"
#include "connection_check.h"
#include "frameless_window_manager.h"
#include "page_manager.h"
#include "photo_page.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

struct page_tab
{
    // Kept untranslated, since QT_TRANSLATE_NOOP only marks it; tr() looks it up when the tabs are
    // built.
    const char *text;
    const char *selected_icon;
    const char *icon;
};

// Index = tab = page of widgetPages.
const page_tab page_tabs[7] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Камера"), "camera-blue.png", "camera-gray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "Пациенты"), "patients-blue.png", "patients-gray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "Фото"), "images-blue.png", "images-gray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "Атлас"), "atlas-blue.png", "atlas-gray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "  Сравнение  "), "compare-blue.png", "compare-gray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "  Негатоскоп  "), "x-ray.png", "x-ray.png"},
    {QT_TRANSLATE_NOOP("MainWindow", "  Носитель  "), "usb.png", "usb.png"},
};

const char *const tab_icon_folder = ":icons/icons/tabs/";

} // namespace

QString MainWindow::camera_title_name(int cam_type)
{
    static const char *const names[] = {"No Camera", "ToupCam", "Zenit Camera", "Wireless Digital Microscope",
                                        "Digital Miscroscope", "Otoscope", "UVCSAM", "SCMCAM", "HDMI", "UVCCamera"};
    // The bounds match the ten names above: 5 gives "Otoscope", while -1 or 10 gives "Unknown
    // Camera". A new name needs the upper bound raised too.
    if (cam_type < 0 || cam_type > 9)
        return QStringLiteral("Unknown Camera");
    return QString::fromLatin1(names[cam_type]);
}

void MainWindow::customize_tabBar()
{
    pages = new PageManager(ui->widgetTabbar, ui->widgetPages);
    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetTabbar);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    ui->widgetTabbar->setGraphicsEffect(shadow);

    for (int i = 0; i < 7; ++i) {
        pages->setPageTab(i, tr(page_tabs[i].text), QLatin1String(tab_icon_folder) + QLatin1String(page_tabs[i].selected_icon),
                          QLatin1String(tab_icon_folder) + QLatin1String(page_tabs[i].icon));
    }
    // Selected before the signal is connected, so this first choice does not run
    // on_current_page_changed.
    pages->setCurrentPage(0);
    connect(pages, &PageManager::currentChanged, this, &MainWindow::on_current_page_changed);

    const int w = pages->pageTabWidth();
    // Room for both buttons, each w + 4 wide: with w = 100 they take 104 each and the panel 208.
    ui->widgetSettings->setFixedWidth(2 * w + 8);
    ui->buttonRef->setFixedWidth(w + 4);
    ui->buttonSettings->setFixedWidth(w + 4);
}

void MainWindow::on_current_page_changed(int current_page_id)
{
    // The table is refilled first and its columns fitted afterwards, to the new rows.
    if (current_page_id == 1 && patients_page_) {
        patients_page_->update_tablePatients();
        patients_page_->on_tablePatients_resize();
    } else if (current_page_id == 2) {
        media_gallery_.update_media_data();
    }
    // Leaving the light box by any road gives the screen its brightness back.
    if (!negatoscope_page_)
        return;
    // Runs on a change to any page but 5, so also on one from 0 to 1 where the light box was not
    // open.
    if (current_page_id != 5)
        negatoscope_page_->restore_negatoscope_brightness();
    if (current_page_id == 5)
        negatoscope_page_->enter_negatoscope();
}

void MainWindow::put_camera_view_back()
{
    // Adding the view to this layout reparents it, which takes it out of the full-screen row.
    ui->widgetNormalScreen->layout()->addWidget(camera_page_->camera_view());
    camera_page_->camera_view()->setStyleSheet(QStringLiteral("background-color: white;"));
    camera_page_->floating_snap_button()->hide();
}

void MainWindow::on_window_maximized()
{
    if (pages && pages->currentPage() == 1 && patients_page_)
        patients_page_->on_tablePatients_resize();
}

// The name comes from cam_type, not from first_cam, which only tells whether a camera is
// connected. With neither case true the old title stays.
void MainWindow::set_windowManagerTitle(camera_type cam_type, bool in_connection)
{
    const QString name = camera_title_name(cam_type);
    QString title;
    if (in_connection)
        title = QStringLiteral("Orvanta - ") + tr("подключение к ") + name;
    else if (first_cam && first_cam->isConnected())
        title = QStringLiteral("Orvanta - ") + name;
    else
        return; // no camera to name yet
    caption_title_text = title;
    frameless->setWindowTitle(title);
}

// Works as a toggle: a call while fullscreen is set leaves the full screen. The frame item is
// removed from the scene either way.
void MainWindow::change_fullscreen(QMouseEvent *event, clickedGraphicsView *view)
{
    // A null event passes, for callers without a mouse; otherwise the left button must be held
    // during the event.
    if (event && !(event->buttons() & Qt::LeftButton))
        return;
    if (view)
        delete find_scene_item(view->scene(), QStringLiteral("resizableFrameItem"));
    if (fullscreen) {
        exit_fullscreen();
        return;
    }
    fullscreen = true;
    ui->widgetPages->hide();
    ui->widgetTabbar->hide();
    ui->widgetSettings->hide();
    camera_page_->camera_view()->setStyleSheet(QStringLiteral("background-color: black;"));
    ui->widgetFullscreen->show();

    auto *full = static_cast<QBoxLayout *>(ui->widgetFullscreen->layout());
    if (fullscreen_list_view)
        full->removeWidget(fullscreen_list_view);
    // The list of the previous entry goes with the emptied layout; the
    // guarded pointer forgets it when it is deleted.
    auto *list = new QTreeView;
    if (QAbstractItemModel *recent = camera_page_->recent_media_list()) {
        // Setting the model creates a new selection model, so the connection below has to come
        // after it.
        list->setModel(recent);
        // An item chosen there is shown as the gallery shows its own.
        check_connected(connect(list->selectionModel(), &QItemSelectionModel::currentChanged, photo_page_,
                                &PhotoPage::on_treeGalleryMultimedia_currentChanged),
                        Q_FUNC_INFO);
    }
    // Emptied before the new row goes in, so the camera view and the new list are not cleared with
    // the old content.
    clear_layout(full, true);
    fullscreen_list_view = list;

    auto *row = new QHBoxLayout;
    row->addWidget(camera_page_->camera_view());
    row->addWidget(list);
    full->insertLayout(0, row);

    list->setFrameShape(QFrame::NoFrame);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setRootIsDecorated(false);
    list->setWordWrap(true);
    list->setAllColumnsShowFocus(true);
    list->setItemsExpandable(false);
    list->setHeaderHidden(true);
    list->setIconSize(QSize(150, 150));
    list->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    list->setMaximumSize(200, 100000);
    ui->widgetFullscreen->show();

    // Read before showFullScreen() changes the window's state.
    was_maximized = frameless->isMaximized();
    frameless->showFullScreen();
    const bool otoscope = first_cam && first_cam->camType() == camera_otoscope;
    CameraPage *page = camera_page_;
    // Waits for the event loop to run again; with the page as context, the call is dropped if the
    // page is destroyed first.
    QTimer::singleShot(1, page, [page, otoscope] { page->show_floating_snap_button(otoscope); });
}

void MainWindow::show_camera_fullscreen()
{
    change_fullscreen(nullptr, camera_page_->camera_view());
}
