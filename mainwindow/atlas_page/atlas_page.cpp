// The atlas page made from the form: its two picture panes, its comparison
// list, the form's widgets connected to the page, and its key actions.

#include "atlas_page.h"

#include "ui_mainwindow.h"

#include "connection_check.h"
#include "key_dispatch.h"
#include "pane_widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// The order of initialisation is that of the declarations in the class, not of this list; `panes`
// takes both pane pointers, so it must be declared after them. Parameters here share names with
// members: in the body `chosen_study` means the parameter, already moved from, and the member
// needs `this->`.
AtlasPage::AtlasPage(Ui::MainWindow *ui, QWidget *window, add_atlas_record *editor, compare_images *overlay,
                     const PaneHoldState &left, const PaneHoldState &right, const ComparisonSources &sources,
                     ChosenStudy chosen_study, KeyDispatch &keys, QObject *parent)
    : QObject(parent), ui(ui), window(window), atlas_dialog(editor), compare_dialog(overlay),
      patient_media_model(sources.patient_media), chosen_study(std::move(chosen_study)),
      diagnosis_pane(new ImageViewerPane(PANE_WIDGETS(viewDiagnosisImage, buttonDiagnosisImage,
                                                      sliderRedFilterDiagnosisImage, buttonDiagnosisImageScale,
                                                      widgetDiagnosisImageToolbar, tableAtlas),
                                         left, {}, this)),
      atlas_cmp_pane(new ImageViewerPane(PANE_WIDGETS(viewAtlasCmpImage, buttonAtlasCmpImage,
                                                      sliderRedFilterAtlasCmpImage, buttonAtlasCmpImageScale,
                                                      widgetAtlasCmpImageToolbar, listAtlasCmpImages),
                                         right, {}, this)),
      panes(diagnosis_pane, left, atlas_cmp_pane, right)
{
    // The widgets are matched to the struct's fields by position. Two entries of the same type
    // could change places and still compile, and the list would then drive the wrong widget.
    const ComparisonListWidgets list{ui->listAtlasCmpImages,      ui->buttonGalleryImagesToAtlasCmp,
                                     ui->buttonActImagesToAtlasCmp, ui->buttonAddAtlasCmpImage,
                                     ui->labelAtlasCmpImageMessage, ui->labelAtlasCmpImageName,
                                     ui->labelAtlasCmpImageDate,   ui->labelAtlasCmpImagePatient,
                                     ui->buttonAtlasCmpImageGoLeft, ui->buttonAtlasCmpImageGoRight};
    // Made before the form is connected and the keys are registered, because the slots below use
    // cmp_list without a null check. It shares atlas_cmp_pane with `panes`, so the right-hand
    // picture is reached from both.
    cmp_list = new ComparisonList(list, atlas_cmp_pane, database::atlas_page, 3, false, sources, this);
    // Under this policy the table emits customContextMenuRequested, which connect_form ties to the
    // page's menu; with the default policy the signal would not come.
    ui->tableAtlas->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->labelAtlasCmpImageMessage->hide();
    connect_form();
    register_key_actions(keys);
}

void AtlasPage::connect_form()
{
    // The form's by-name wiring looks at the window's slots only.
    bool ok = true;
    // Each connect returns a handle that converts to false on failure. `&=` does not cut short as
    // `&&` would, so the remaining connects are still made after one has failed.
    ok &= bool(connect(ui->tableAtlas, &QWidget::customContextMenuRequested, this, &AtlasPage::custom_menu_tableAtlas));
    // textChanged also fires when the program sets the text, not just on typing, so clearing the
    // search field in code runs the slot as well.
    ok &= bool(connect(ui->editSearchDiagnosis, &QLineEdit::textChanged, this,
                       &AtlasPage::on_editSearchDiagnosis_textChanged));
    ok &= bool(connect(ui->buttonDiagnosisGoLeft, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonDiagnosisGoLeft_clicked));
    ok &= bool(connect(ui->buttonDiagnosisGoRight, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonDiagnosisGoRight_clicked));
    ok &= bool(connect(ui->tableAtlas, &QAbstractItemView::doubleClicked, this,
                       &AtlasPage::on_tableAtlas_doubleClicked));
    ok &= bool(connect(ui->buttonAddDiagnosis, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAddDiagnosis_clicked));
    ok &= bool(connect(ui->buttonUpdateAtlasTable, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonUpdateAtlasTable_clicked));
    ok &= bool(connect(ui->buttonCompareImages, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonCompareImages_clicked));
    ok &= bool(connect(ui->buttonGalleryImagesToAtlasCmp, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonGalleryImagesToAtlasCmp_clicked));
    ok &= bool(connect(ui->buttonActImagesToAtlasCmp, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonActImagesToAtlasCmp_clicked));
    // clicked carries a checked flag that this slot does not take; Qt allows a slot with fewer
    // arguments and drops the rest.
    ok &= bool(connect(ui->buttonAtlasCmpImageGoLeft, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAtlasCmpImageGoLeft_clicked));
    ok &= bool(connect(ui->buttonAtlasCmpImageGoRight, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAtlasCmpImageGoRight_clicked));
    ok &= bool(connect(ui->buttonAddAtlasCmpImage, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAddAtlasCmpImage_clicked));
    // Gets one flag for the whole group, which tells that some connect failed but not which one. A
    // new connect counts only if its result is joined to `ok` above this line.
    check_connected(ok, Q_FUNC_INFO);
}

void AtlasPage::register_key_actions(KeyDispatch &keys)
{
    // Both groups of names keep one order: zoom in, zoom out, up, down, left, right, green filter.
    // The first group is for the diagnosis picture, the second for the comparison picture; a name
    // out of its place would end up on another action.
    panes.register_key_actions(keys,
                               {"zoom_in_atlas_diagnosis_image", "zoom_out_atlas_diagnosis_image",
                                "move_up_diagnosis_image", "move_down_diagnosis_image", "move_left_diagnosis_image",
                                "move_right_diagnosis_image", "green_filter_on_atlasDiagnosisImage"},
                               {"zoom_in_atlas_cmp_image", "zoom_out_atlas_cmp_image", "move_up_atlas_cmp_image",
                                "move_down_atlas_cmp_image", "move_left_atlas_cmp_image", "move_right_atlas_cmp_image",
                                "green_filter_on_atlasCmpImage"},
                               "diagnosis_cmp_images_inbounds");
    using Action = void (AtlasPage::*)();
    // Built once and shared by all pages: the table holds pointers to member functions, which are
    // tied to no object until the call supplies one.
    static const QList<QPair<const char *, Action>> actions = {
        {"add_diagnosis_to_atlas", &AtlasPage::add_diagnosis_to_atlas},
        {"update_diagnosis_atlas", &AtlasPage::update_diagnosis_atlas},
        {"search_diagnosis", &AtlasPage::search_diagnosis},
        {"delete_diagnosis", &AtlasPage::delete_diagnosis},
    };
    for (const auto &action : actions) {
        const Action run = action.second;
        // The action keeps its own copy of the member pointer but just the bare address of the
        // page, so it must not be run once the page is gone. A further key action of this kind
        // needs only a row in the table.
        keys.set_action(QString::fromLatin1(action.first), [this, run] { (this->*run)(); });
    }
}

// ---- the comparison list --------------------------------------------------------------

void AtlasPage::on_buttonGalleryImagesToAtlasCmp_clicked() { cmp_list->gallery_button(); }
// What the form calls "act images" are the patient's pictures in the list's terms.
void AtlasPage::on_buttonActImagesToAtlasCmp_clicked() { cmp_list->patient_button(); }
// Both arrows share one method, and the sign gives the direction: -1 for left, 1 for right.
void AtlasPage::on_buttonAtlasCmpImageGoLeft_clicked() { cmp_list->step(-1); }
void AtlasPage::on_buttonAtlasCmpImageGoRight_clicked() { cmp_list->step(1); }
// Adds nothing itself: the page only announces the wish, and the work falls to whoever is
// connected to the signal.
void AtlasPage::on_buttonAddAtlasCmpImage_clicked() { emit add_new_gallery_image_requested(); }
// This and load_patient below are separate entries from the button handlers above, which call
// gallery_button and patient_button; the two pairs are not interchangeable.
void AtlasPage::load_galleryImages_to_atlasCmp() { cmp_list->load_gallery(); }
void AtlasPage::load_actImages_to_atlasCmp() { cmp_list->load_patient(); }

// ---- the panes ------------------------------------------------------------------------

void AtlasPage::on_atlasImages_fitWindow()
{
    // One request refits the diagnosis and the comparison picture together, so neither pane keeps
    // an old scale beside the other.
    panes.fit_both();
}
