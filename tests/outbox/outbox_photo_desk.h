#pragma once

// The photo page over a station's gallery, wired as the window wires it:
// its deletions go to the database worker and to the station's outbox, the
// outbox's word on each deletion's mark comes back to it, and its message
// boxes are recorded and answered "Да". It lives as long as its station: a
// child of the station's outbox, it goes as the station closes.

#include "outbox_station.h"

#include "hold_repeat.h"
#include "page_widgets.h"
#include "photo_page.h"
#include "picture_requests.h"
#include "picture_route.h"
#include "recording_presenter.h"
#include "save_delete_progress_widget.h"
#include "ui_mainwindow.h"

#include <QWidget>

#include <memory>

namespace outbox_test {

class photo_desk : public QObject
{
public:
    photo_desk(station &st, database *db, OrderedWorker *pictures) : QObject(&st.outbox)
    {
        form.setupUi(host.get());
        // A waiting capture's picture is read from the station's disk; a
        // stored one's is asked of nobody (the deletion road reads none).
        route = std::make_unique<PictureRoute>(
            *pictures, this, [](PictureRequests::Kind, DataPreviewItem *, QImage *, database::TargetName) {},
            [this](database::TargetName target, bool result) { requests->deliver(target, result); });
        requests = std::make_unique<PictureRequests>(
            [this](PictureRequests::Kind kind, DataPreviewItem *copy, QImage *buffer, database::TargetName target) {
                route->send(kind, copy, buffer, target);
            });
        PhotoPage::Dialogs dialogs;
        dialogs.save_progress = new SaveDeleteProgressWidget(false, host.get());
        dialogs.delete_progress = new SaveDeleteProgressWidget(true, host.get());
        page = new PhotoPage(page_widgets::photo(form), st.gallery, *requests, hold.handle(), dialogs, host.get());
        page->is_current_page = [] { return true; };
        page->is_gallery_fullscreen = [] { return false; };
        page->deletion_can_be_noted = [&st](const QString &capture_id) {
            return st.outbox.can_note_deletion(capture_id);
        };
        page->take_picture_answers();
        page->connect_database(db);
        QObject::connect(page, &PhotoPage::discarding_capture, &st.outbox, &Outbox::discard);
        QObject::connect(&st.outbox, &Outbox::discard_noted, page, &PhotoPage::on_discard_noted);
        QObject::connect(&st.outbox, &Outbox::discard_delayed, page, &PhotoPage::on_discard_delayed);
    }
    ~photo_desk() override
    {
        host.reset(); // the page first: it holds the requests
        requests.reset();
        route.reset();
    }
    photo_desk(const photo_desk &) = delete;
    photo_desk &operator=(const photo_desk &) = delete;

    RecordingPresenter presenter;
    HoldRepeat hold;
    std::unique_ptr<PictureRoute> route;
    std::unique_ptr<PictureRequests> requests;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    Ui::MainWindow form;
    PhotoPage *page = nullptr;
};

} // namespace outbox_test
