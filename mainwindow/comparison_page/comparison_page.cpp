// The comparison page made from the form: its two picture panes with their
// comparison lists, the form's widgets connected to the page, its key
// actions, and the overlay of the two pictures.

#include "comparison_page.h"

#include "ui_mainwindow.h"

#include "connection_check.h"
#include "key_dispatch.h"
#include "pane_widgets.h"
#include "scene_comparison.h"

#include <QPushButton>

namespace {

// Only the second pane is made with these options. The first gets a default-made set, so this flag
// is the one difference between the options of the two panes.
ImageViewerPaneOptions translated_menu()
{
    ImageViewerPaneOptions options;
    options.translated_menu = true;
    return options;
}

} // namespace

// The panes are made in the initialiser list because the lists built in the body take them as
// arguments. Members are initialised in the order they are declared, so panes has to stay declared
// after cmp1_pane and cmp2_pane, whose pointers it copies or uses. Panes and lists get this page
// as their parent.
ComparisonPage::ComparisonPage(Ui::MainWindow *ui, compare_images *overlay, const PaneHoldState &left,
                               const PaneHoldState &right, const ComparisonSources &sources, KeyDispatch &keys,
                               QObject *parent)
    : QObject(parent), ui(ui), compare_dialog(overlay),
      cmp1_pane(new ImageViewerPane(PANE_WIDGETS(viewCmpImage1, buttonCmpImage1, sliderRedFilterCmpImage1,
                                                 buttonCmpImage1Scale, widgetCmpImage1Toolbar, listCmpImages1),
                                    left, {}, this)),
      cmp2_pane(new ImageViewerPane(PANE_WIDGETS(viewCmpImage2, buttonCmpImage2, sliderRedFilterCmpImage2,
                                                 buttonCmpImage2Scale, widgetCmpImage2Toolbar, listCmpImages2),
                                    right, translated_menu(), this)),
      panes(cmp1_pane, left, cmp2_pane, right)
{
    // The widgets are matched by position, so their order here has to follow
    // ComparisonListWidgets. Two entries of the same type put the wrong way round would still
    // compile.
    const ComparisonListWidgets first{ui->listCmpImages1,        ui->buttonGalleryImagesToCmp1,
                                      ui->buttonActImagesToCmp1, ui->buttonAddCmpImage1,
                                      ui->labelCmpImage1Message, ui->labelCmpImage1Name,
                                      ui->labelCmpImage1Date,    ui->labelCmpImage1Patient,
                                      ui->buttonCmpImage1GoLeft, ui->buttonCmpImage1GoRight};
    // The target tells the two lists' pictures apart: compare_first here, compare_second for the
    // other list, each with a fetch buffer of its own in the window.
    cmp1_list = new ComparisonList(first, cmp1_pane, database::compare_first, 4, false, sources, this);
    const ComparisonListWidgets second{ui->listCmpImages2,        ui->buttonGalleryImagesToCmp2,
                                       ui->buttonActImagesToCmp2, ui->buttonAddCmpImage2,
                                       ui->labelCmpImage2Message, ui->labelCmpImage2Name,
                                       ui->labelCmpImage2Date,    ui->labelCmpImage2Patient,
                                       ui->buttonCmpImage2GoLeft, ui->buttonCmpImage2GoRight};
    cmp2_list = new ComparisonList(second, cmp2_pane, database::compare_second, 4, true, sources, this);
    // Hidden after both lists are made, so this has the last word over anything their constructors
    // did to the labels.
    ui->labelCmpImage1Message->hide();
    ui->labelCmpImage2Message->hide();
    // Connected only now because the slots use the list pointers without a null check.
    connect_form();
    register_key_actions(keys);
}

void ComparisonPage::connect_form()
{
    // The form's by-name wiring looks at the window's slots only.
    using Slot = void (ComparisonPage::*)();
    // One member-pointer type fits every entry since these slots all take nothing and return
    // nothing. A new button needs a line here as well as its slot.
    const QList<QPair<QAbstractButton *, Slot>> buttons = {
        {ui->buttonCompareImages2, &ComparisonPage::on_buttonCompareImages2_clicked},
        {ui->buttonGalleryImagesToCmp1, &ComparisonPage::on_buttonGalleryImagesToCmp1_clicked},
        {ui->buttonActImagesToCmp1, &ComparisonPage::on_buttonActImagesToCmp1_clicked},
        {ui->buttonCmpImage1GoLeft, &ComparisonPage::on_buttonCmpImage1GoLeft_clicked},
        {ui->buttonCmpImage1GoRight, &ComparisonPage::on_buttonCmpImage1GoRight_clicked},
        {ui->buttonGalleryImagesToCmp2, &ComparisonPage::on_buttonGalleryImagesToCmp2_clicked},
        {ui->buttonActImagesToCmp2, &ComparisonPage::on_buttonActImagesToCmp2_clicked},
        {ui->buttonCmpImage2GoLeft, &ComparisonPage::on_buttonCmpImage2GoLeft_clicked},
        {ui->buttonCmpImage2GoRight, &ComparisonPage::on_buttonCmpImage2GoRight_clicked},
        {ui->buttonAddCmpImage1, &ComparisonPage::on_buttonAddCmpImage1_clicked},
        {ui->buttonAddCmpImage2, &ComparisonPage::on_buttonAddCmpImage2_clicked},
    };
    bool ok = true;
    // The &= does not stop at a failure, so the remaining buttons are still connected and one
    // check afterwards covers them all.
    for (const auto &button : buttons)
        ok &= bool(connect(button.first, &QAbstractButton::clicked, this, button.second));
    check_connected(ok, Q_FUNC_INFO);
}

void ComparisonPage::register_key_actions(KeyDispatch &keys)
{
    // The names are spelled like the KeyDispatch::Action values in the table's page 4 cells. For
    // example, zoom_in on that page runs zoom_in_cmpImage1 and then zoom_in_cmpImage2; an action
    // left unregistered is passed over.
    panes.register_key_actions(keys,
                               {"zoom_in_cmpImage1", "zoom_out_cmpImage1", "move_up_cmpImage1", "move_down_cmpImage1",
                                "move_left_cmpImage1", "move_right_cmpImage1", "green_filter_on_cmpImage1"},
                               {"zoom_in_cmpImage2", "zoom_out_cmpImage2", "move_up_cmpImage2", "move_down_cmpImage2",
                                "move_left_cmpImage2", "move_right_cmpImage2", "green_filter_on_cmpImage2"},
                               "cmpImage1_cmpImage2_inbounds");
}

void ComparisonPage::on_buttonCompareImages2_clicked()
{
    // The scenes are asked for at each click, not kept from construction.
    compare_scenes(compare_dialog, cmp1_pane->scene(), cmp2_pane->scene());
}

// The slots of the two lists, by the names their widgets give them.
void ComparisonPage::on_buttonGalleryImagesToCmp1_clicked() { cmp1_list->gallery_button(); }
void ComparisonPage::on_buttonActImagesToCmp1_clicked() { cmp1_list->patient_button(); }
// The sign gives the direction: -1 for the left button, 1 for the right one.
void ComparisonPage::on_buttonCmpImage1GoLeft_clicked() { cmp1_list->step(-1); }
void ComparisonPage::on_buttonCmpImage1GoRight_clicked() { cmp1_list->step(1); }
void ComparisonPage::on_buttonGalleryImagesToCmp2_clicked() { cmp2_list->gallery_button(); }
void ComparisonPage::on_buttonActImagesToCmp2_clicked() { cmp2_list->patient_button(); }
void ComparisonPage::on_buttonCmpImage2GoLeft_clicked() { cmp2_list->step(-1); }
void ComparisonPage::on_buttonCmpImage2GoRight_clicked() { cmp2_list->step(1); }
// Both add buttons emit the same signal without an argument, so a receiver cannot tell which list
// asked.
void ComparisonPage::on_buttonAddCmpImage1_clicked() { emit add_new_gallery_image_requested(); }
void ComparisonPage::on_buttonAddCmpImage2_clicked() { emit add_new_gallery_image_requested(); }
// These four are not in connect_form's table. They call the list's load directly, where the button
// slots go through gallery_button or patient_button.
void ComparisonPage::load_galleryImages_to_cmp1() { cmp1_list->load_gallery(); }
void ComparisonPage::load_actImages_to_cmp1() { cmp1_list->load_patient(); }
void ComparisonPage::load_galleryImages_to_cmp2() { cmp2_list->load_gallery(); }
void ComparisonPage::load_actImages_to_cmp2() { cmp2_list->load_patient(); }
