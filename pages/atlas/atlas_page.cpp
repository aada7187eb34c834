// The atlas page made from the form: its two picture panes, its comparison
// list, the form's widgets connected to the page, and its key actions.

#include "atlas_page.h"

#include "connection_check.h"
#include "key_dispatch.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// Members are initialised in the order the header declares them: w before the two panes, and the
// panes before `panes`, which takes their pointers. Moving those declarations would hand on
// pointers not yet set. The body makes the comparison list before it connects buttons and keys,
// because their handlers use cmp_list without a check.
AtlasPage::AtlasPage(const Widgets &widgets, QWidget *window, add_atlas_record *editor, compare_images *overlay,
                     const PaneHoldState &left, const PaneHoldState &right, const ComparisonSources &sources,
                     ChosenStudy chosen_study, KeyDispatch &keys, QObject *parent)
    : QObject(parent), w(widgets), window(window), atlas_dialog(editor), compare_dialog(overlay),
      patient_media_model(sources.patient_media), chosen_study(std::move(chosen_study)),
      diagnosis_pane(new ImageViewerPane(w.diagnosis_pane, left, {}, this)),
      atlas_cmp_pane(new ImageViewerPane(w.cmp_pane, right, {}, this)),
      panes(diagnosis_pane, left, atlas_cmp_pane, right)
{
    cmp_list = new ComparisonList(w.cmp_list, atlas_cmp_pane, database::atlas_page, 3, false, sources, this);
    w.tableAtlas->setContextMenuPolicy(Qt::CustomContextMenu);
    // Resizes may arrive from here on with no table filled yet, which is why eventFilter tests
    // atlas_filter_model.
    w.tableAtlas->installEventFilter(this);
    w.cmp_list.message->hide();
    connect_form();
    register_key_actions(keys);
}

bool AtlasPage::eventFilter(QObject *watched, QEvent *event)
{
    // The table is filled at start, long before the page is first laid out:
    // the diagnosis column keeps to half the table's width as the table gets
    // its size ("Эктопия …" otherwise), unless the doctor has set it.
    if (watched == w.tableAtlas && event->type() == QEvent::Resize && atlas_filter_model &&
        w.tableAtlas->columnWidth(diagnosis_column) == diagnosis_column_width) {
        // With 400 stored and the column at 400, a table now 1000 wide gives 500 for both. A
        // column dragged to 350 no longer equals the stored 400, so resizes leave it alone until
        // the next fill sets the widths anew.
        diagnosis_column_width = w.tableAtlas->width() / 2;
        w.tableAtlas->setColumnWidth(diagnosis_column, diagnosis_column_width);
    }
    // The base class answers false, so the table still handles its own resize.
    return QObject::eventFilter(watched, event);
}

// Joins the form's widgets to the page's handlers. `&=` does not cut short, so a failed connect
// does not stop those after it, and the joint result is checked once at the end. A second call
// would make one click run its handler twice.
void AtlasPage::connect_form()
{
    // The form's by-name wiring looks at the window's slots only.
    bool ok = true;
    ok &= bool(connect(w.tableAtlas, &QWidget::customContextMenuRequested, this, &AtlasPage::custom_menu_tableAtlas));
    ok &= bool(connect(w.editSearchDiagnosis, &QLineEdit::textChanged, this,
                       &AtlasPage::on_editSearchDiagnosis_textChanged));
    ok &= bool(connect(w.buttonDiagnosisGoLeft, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonDiagnosisGoLeft_clicked));
    ok &= bool(connect(w.buttonDiagnosisGoRight, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonDiagnosisGoRight_clicked));
    ok &= bool(connect(w.tableAtlas, &QAbstractItemView::doubleClicked, this,
                       &AtlasPage::on_tableAtlas_doubleClicked));
    ok &= bool(connect(w.buttonAddDiagnosis, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAddDiagnosis_clicked));
    ok &= bool(connect(w.buttonUpdateAtlasTable, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonUpdateAtlasTable_clicked));
    ok &= bool(connect(w.buttonCompareImages, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonCompareImages_clicked));
    // w.cmp_list is the struct of form widgets; the member cmp_list is the object that loads and
    // steps the pictures.
    ok &= bool(connect(w.cmp_list.gallery, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonGalleryImagesToAtlasCmp_clicked));
    ok &= bool(connect(w.cmp_list.patient_button, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonActImagesToAtlasCmp_clicked));
    ok &= bool(connect(w.cmp_list.left, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAtlasCmpImageGoLeft_clicked));
    ok &= bool(connect(w.cmp_list.right, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAtlasCmpImageGoRight_clicked));
    ok &= bool(connect(w.cmp_list.add, &QAbstractButton::clicked, this,
                       &AtlasPage::on_buttonAddAtlasCmpImage_clicked));
    check_connected(ok, Q_FUNC_INFO);
}

void AtlasPage::register_key_actions(KeyDispatch &keys)
{
    using A = KeyDispatch::Action;
    // Position carries the meaning in both lists: zoom in, zoom out, up, down, left, right, green
    // filter. The illustration's list comes first, as its pane does where the constructor makes
    // `panes`.
    panes.register_key_actions(keys,
                               {A::zoom_in_atlas_diagnosis_image, A::zoom_out_atlas_diagnosis_image,
                                A::move_up_diagnosis_image, A::move_down_diagnosis_image, A::move_left_diagnosis_image,
                                A::move_right_diagnosis_image, A::green_filter_on_atlasDiagnosisImage},
                               {A::zoom_in_atlas_cmp_image, A::zoom_out_atlas_cmp_image, A::move_up_atlas_cmp_image,
                                A::move_down_atlas_cmp_image, A::move_left_atlas_cmp_image,
                                A::move_right_atlas_cmp_image, A::green_filter_on_atlasCmpImage},
                               A::diagnosis_cmp_images_inbounds);
    using Action = void (AtlasPage::*)();
    // Built once and shared: it holds member pointers only, and the page is bound in below.
    static const QList<QPair<A, Action>> actions = {
        {A::add_diagnosis_to_atlas, &AtlasPage::add_diagnosis_to_atlas},
        {A::update_diagnosis_atlas, &AtlasPage::update_diagnosis_atlas},
        {A::search_diagnosis, &AtlasPage::search_diagnosis},
        {A::delete_diagnosis, &AtlasPage::delete_diagnosis},
    };
    for (const auto &action : actions) {
        const Action run = action.second;
        // `run` is captured by value because the loop's variables are gone when the key is
        // pressed; `this` is a bare pointer, so the page has to outlive any call of these actions.
        keys.set_action(action.first, [this, run] { (this->*run)(); });
    }
}

// ---- the comparison list --------------------------------------------------------------

void AtlasPage::on_buttonGalleryImagesToAtlasCmp_clicked() { cmp_list->gallery_button(); }
void AtlasPage::on_buttonActImagesToAtlasCmp_clicked() { cmp_list->patient_button(); }
void AtlasPage::on_buttonAtlasCmpImageGoLeft_clicked() { cmp_list->step(-1); }
void AtlasPage::on_buttonAtlasCmpImageGoRight_clicked() { cmp_list->step(1); }
// Does not touch the list: it only emits the request, and the receiver does the adding.
void AtlasPage::on_buttonAddAtlasCmpImage_clicked() { emit add_new_gallery_image_requested(); }
void AtlasPage::load_galleryImages_to_atlasCmp() { cmp_list->load_gallery(); }
void AtlasPage::load_actImages_to_atlasCmp() { cmp_list->load_patient(); }

// ---- the panes ------------------------------------------------------------------------

void AtlasPage::on_atlasImages_fitWindow()
{
    panes.fit_both();
}
