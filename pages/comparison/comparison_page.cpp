// The comparison page made from the form: its two picture panes with their
// comparison lists, the form's widgets connected to the page, its key
// actions, and the overlay of the two pictures.

#include "comparison_page.h"

#include "connection_check.h"
#include "key_dispatch.h"
#include "scene_comparison.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Used for the second pane only; the first is built with the default options.
ImageViewerPaneOptions translated_menu()
{
    ImageViewerPaneOptions options;
    options.translated_menu = true;
    return options;
}

} // namespace

// The initializers depend on the order of the members in the class: panes is built from cmp1_pane
// and cmp2_pane, so it has to stay declared after both. The lists are made in the body, each with
// the pane of its own side, and they must exist before connect_form() runs, since the slots use
// them without a null check.
ComparisonPage::ComparisonPage(const Widgets &widgets, compare_images *overlay, const PaneHoldState &left,
                               const PaneHoldState &right, const ComparisonSources &sources, KeyDispatch &keys,
                               QObject *parent)
    : QObject(parent), w(widgets), compare_dialog(overlay),
      cmp1_pane(new ImageViewerPane(w.first_pane, left, {}, this)),
      cmp2_pane(new ImageViewerPane(w.second_pane, right, translated_menu(), this)),
      panes(cmp1_pane, left, cmp2_pane, right)
{
    cmp1_list = new ComparisonList(w.first_list, cmp1_pane, database::compare_first, 4, false, sources, this);
    cmp2_list = new ComparisonList(w.second_list, cmp2_pane, database::compare_second, 4, true, sources, this);
    w.first_list.message->hide();
    w.second_list.message->hide();
    connect_form();
    register_key_actions(keys);
}

void ComparisonPage::connect_form()
{
    // The form's by-name wiring looks at the window's slots only.
    using Slot = void (ComparisonPage::*)();
    // Each button is paired with a slot that takes no argument; the checked flag that clicked
    // carries is dropped by Qt. A new button of the page needs a row here, as naming its slot
    // after the widget connects nothing.
    const QList<QPair<QAbstractButton *, Slot>> buttons = {
        {w.buttonCompareImages2, &ComparisonPage::on_buttonCompareImages2_clicked},
        {w.first_list.gallery, &ComparisonPage::on_buttonGalleryImagesToCmp1_clicked},
        {w.first_list.patient_button, &ComparisonPage::on_buttonActImagesToCmp1_clicked},
        {w.first_list.left, &ComparisonPage::on_buttonCmpImage1GoLeft_clicked},
        {w.first_list.right, &ComparisonPage::on_buttonCmpImage1GoRight_clicked},
        {w.second_list.gallery, &ComparisonPage::on_buttonGalleryImagesToCmp2_clicked},
        {w.second_list.patient_button, &ComparisonPage::on_buttonActImagesToCmp2_clicked},
        {w.second_list.left, &ComparisonPage::on_buttonCmpImage2GoLeft_clicked},
        {w.second_list.right, &ComparisonPage::on_buttonCmpImage2GoRight_clicked},
        {w.first_list.add, &ComparisonPage::on_buttonAddCmpImage1_clicked},
        {w.second_list.add, &ComparisonPage::on_buttonAddCmpImage2_clicked},
    };
    bool ok = true;
    // A failed row, such as one with a null button, does not stop the loop: the others are still
    // connected, and one report is made for the whole table.
    for (const auto &button : buttons)
        ok &= bool(connect(button.first, &QAbstractButton::clicked, this, button.second));
    check_connected(ok, Q_FUNC_INFO);
}

void ComparisonPage::register_key_actions(KeyDispatch &keys)
{
    using A = KeyDispatch::Action;
    // The actions are matched by position: zoom in, zoom out, up, down, left, right, green filter.
    // All have the same type, so two swapped entries would still compile and move the picture the
    // wrong way. The first group belongs to the first pane, in the order in which panes was built,
    // and the last action is a single one for both panes.
    panes.register_key_actions(keys,
                               {A::zoom_in_cmpImage1, A::zoom_out_cmpImage1, A::move_up_cmpImage1,
                                A::move_down_cmpImage1, A::move_left_cmpImage1, A::move_right_cmpImage1,
                                A::green_filter_on_cmpImage1},
                               {A::zoom_in_cmpImage2, A::zoom_out_cmpImage2, A::move_up_cmpImage2,
                                A::move_down_cmpImage2, A::move_left_cmpImage2, A::move_right_cmpImage2,
                                A::green_filter_on_cmpImage2},
                               A::cmpImage1_cmpImage2_inbounds);
}

void ComparisonPage::on_buttonCompareImages2_clicked()
{
    // Takes the two scenes as they are at the click, whichever lists the pictures came from.
    compare_scenes(compare_dialog, cmp1_pane->scene(), cmp2_pane->scene());
}

// The slots of the two lists, by the names their widgets give them.
void ComparisonPage::on_buttonGalleryImagesToCmp1_clicked() { cmp1_list->gallery_button(); }
void ComparisonPage::on_buttonActImagesToCmp1_clicked() { cmp1_list->patient_button(); }
// The step's sign is the direction: -1 for the left button, 1 for the right, on both sides.
void ComparisonPage::on_buttonCmpImage1GoLeft_clicked() { cmp1_list->step(-1); }
void ComparisonPage::on_buttonCmpImage1GoRight_clicked() { cmp1_list->step(1); }
void ComparisonPage::on_buttonGalleryImagesToCmp2_clicked() { cmp2_list->gallery_button(); }
void ComparisonPage::on_buttonActImagesToCmp2_clicked() { cmp2_list->patient_button(); }
void ComparisonPage::on_buttonCmpImage2GoLeft_clicked() { cmp2_list->step(-1); }
void ComparisonPage::on_buttonCmpImage2GoRight_clicked() { cmp2_list->step(1); }
// Both add buttons emit the same signal without an argument, so a receiver cannot tell which side
// asked.
void ComparisonPage::on_buttonAddCmpImage1_clicked() { emit add_new_gallery_image_requested(); }
void ComparisonPage::on_buttonAddCmpImage2_clicked() { emit add_new_gallery_image_requested(); }
// The load functions call the list's loading directly and not its button handler, so code outside
// the form can fill a side without a click.
void ComparisonPage::load_galleryImages_to_cmp1() { cmp1_list->load_gallery(); }
void ComparisonPage::load_actImages_to_cmp1() { cmp1_list->load_patient(); }
void ComparisonPage::load_galleryImages_to_cmp2() { cmp2_list->load_gallery(); }
void ComparisonPage::load_actImages_to_cmp2() { cmp2_list->load_patient(); }
