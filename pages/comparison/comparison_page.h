#pragma once

#include "comparison_list.h"
#include "image_viewer_pane.h"
#include "pane_pair.h"

#include <QObject>

class KeyDispatch;
class QPushButton;
class compare_images;

// The comparison page: two pictures side by side, each chosen from its own
// comparison list, and their overlay.
class ComparisonPage : public QObject
{
    Q_OBJECT

public:
    // The form's widgets the page owns: each side's pane and list, and the
    // overlay button.
    struct Widgets
    {
        ImageViewerPaneWidgets first_pane;
        ImageViewerPaneWidgets second_pane;
        ComparisonListWidgets first_list;
        ComparisonListWidgets second_list;
        QPushButton *buttonCompareImages2;
    };

    // `left` and `right` are the window's press-and-hold state for the two
    // panes; the page registers its key actions in `keys`.
    ComparisonPage(const Widgets &widgets, compare_images *overlay, const PaneHoldState &left,
                   const PaneHoldState &right, const ComparisonSources &sources, KeyDispatch &keys,
                   QObject *parent = nullptr);

    ImageViewerPane *cmp_image1_pane() const { return cmp1_pane; }
    ImageViewerPane *cmp_image2_pane() const { return cmp2_pane; }
    ComparisonList *first_list() const { return cmp1_list; }
    ComparisonList *second_list() const { return cmp2_list; }
    // One repeat of the held pane button.
    void step_held_panes(int action, int step) const { panes.step_held(action, step); }

    void load_galleryImages_to_cmp1();
    void load_actImages_to_cmp1();
    void load_galleryImages_to_cmp2();
    void load_actImages_to_cmp2();

signals:
    // A list's add button: a picture from a file into the gallery.
    void add_new_gallery_image_requested();

public slots:
    // the page's form widgets
    void on_buttonCompareImages2_clicked();
    void on_buttonGalleryImagesToCmp1_clicked();
    void on_buttonActImagesToCmp1_clicked();
    void on_buttonCmpImage1GoLeft_clicked();
    void on_buttonCmpImage1GoRight_clicked();
    void on_buttonGalleryImagesToCmp2_clicked();
    void on_buttonActImagesToCmp2_clicked();
    void on_buttonCmpImage2GoLeft_clicked();
    void on_buttonCmpImage2GoRight_clicked();
    void on_buttonAddCmpImage1_clicked();
    void on_buttonAddCmpImage2_clicked();

private:
    void connect_form();
    void register_key_actions(KeyDispatch &keys);

    Widgets w;
    compare_images *compare_dialog = nullptr;
    ImageViewerPane *cmp1_pane = nullptr;
    ImageViewerPane *cmp2_pane = nullptr;
    PanePair panes;
    ComparisonList *cmp1_list = nullptr;
    ComparisonList *cmp2_list = nullptr;
};
