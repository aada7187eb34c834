#pragma once

#include "database.h"
#include "picture_requests.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class DataPreviewItem;
class ElidedLabel;
class HierarchicalListItemDelegate;
class HierarchicalListSortFilterProxyModel;
class ImageViewerPane;
class NonHierarchicalProxyModel;
class QAbstractButton;
class QImage;
class QLabel;
class QListView;
class QModelIndex;
class QStandardItemModel;

// The form's widgets of one comparison list and its picture's lines.
struct ComparisonListWidgets
{
    QListView *list = nullptr;
    QAbstractButton *gallery = nullptr;
    QAbstractButton *patient_button = nullptr;
    QAbstractButton *add = nullptr;
    QLabel *message = nullptr;
    ElidedLabel *name = nullptr;
    QLabel *date = nullptr;
    QLabel *patient = nullptr;
    QAbstractButton *left = nullptr;
    QAbstractButton *right = nullptr;
};

// What the comparison lists read of the gallery and of the patient chosen on
// the patients page; the window gives it to the pages that have lists.
struct ComparisonSources
{
    // The gallery's pictures and the chosen patient's, each with its flat view.
    NonHierarchicalProxyModel *gallery_flat = nullptr;
    QStandardItemModel *gallery = nullptr;
    NonHierarchicalProxyModel *patient_flat = nullptr;
    QStandardItemModel *patient_media = nullptr;
    HierarchicalListItemDelegate *delegate = nullptr;
    // The chosen patient's full name; none while no patient is chosen.
    std::function<std::optional<QString>()> chosen_patient_name;
    // The chosen patient's pictures are still being read.
    std::function<bool()> patient_media_pending;
    // The page the window shows.
    std::function<int()> current_page;
    // The gallery is choosing the lists' rows itself and shows their pictures.
    std::function<bool()> fetch_suppressed;
    // Asks the worker for a stored item's picture (the answer comes to the
    // pane by its target); for an item kept only as a file, drops what the
    // target still waits for.
    std::function<void(database::TargetName, DataPreviewItem *)> ask_picture;
    // The answers to a target's requests go to the given taker from here on.
    std::function<void(database::TargetName, PictureRequests::Answer)> take_answers;
};

// One comparison list of the atlas or comparison page. It shows, at the
// user's choice, the gallery's pictures or those of the chosen patient as one
// date-ordered strip in which a series opens and closes with a double click;
// the current picture goes full size into the list's pane.
class ComparisonList : public QObject
{
    Q_OBJECT

public:
    enum source_kind { gallery_source = 0, patient_source = 1 };

    // `page` is the list's page: its buttons act only while it is shown. The
    // right-hand list of the comparison page reloads the patient on every
    // click and keeps its picture when its list loses the current item.
    ComparisonList(const ComparisonListWidgets &widgets, ImageViewerPane *pane, database::TargetName target, int page,
                   bool right_hand, const ComparisonSources &sources, QObject *parent = nullptr);

    int source() const { return source_; }
    HierarchicalListSortFilterProxyModel *proxy() const { return proxy_; }
    ImageViewerPane *pane() const { return pane_; }

    void load_gallery();
    // True when a patient is chosen.
    bool load_patient();
    // The buttons of the list (gallery, patient, left and right).
    void gallery_button();
    void patient_button();
    void step(int step);
    // A list showing the patient's pictures follows their arrival: shown, or
    // the message in their place.
    void show_patient_pictures(bool any, const QString &message);
    // A list showing the patient's pictures asks for the patient again.
    void reload_patient();
    // The gallery's refill, followed by a list showing the gallery's
    // pictures: emptied with its message, then its last row chosen.
    void reset_list_pane();
    void select_last_list_row();
    // A picture answered or filed for the list, shown in its pane with its
    // name and date line.
    void show_picture(const QImage &picture, const QString &name, const QString &date_line);

private:
    void clear_pane();
    void show_list(bool shown);
    void select_last_row();
    DataPreviewItem *item(const QModelIndex &index) const;
    void current_changed(const QModelIndex &current);
    void double_clicked(const QModelIndex &index);
    void fetch(DataPreviewItem *item);
    // The chosen item's picture with its name and the line of its date.
    void show_item_picture(const QImage &picture, const DataPreviewItem *item);

    ComparisonListWidgets ui;
    ImageViewerPane *pane_ = nullptr;
    database::TargetName target;
    int page;
    bool right_hand;
    ComparisonSources sources;
    HierarchicalListSortFilterProxyModel *proxy_ = nullptr;
    int source_ = gallery_source;
    // Opening or closing a series leaves the pane as it is.
    bool toggling_serie = false;
};
