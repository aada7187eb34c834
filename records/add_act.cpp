// The study window: its construction, the two modes it is prepared in, the
// study's doctor, saving and closing. The questionnaire, the study record,
// the pictures and the report live in the add_act_*.cpp files beside.

#include "add_act.h"
#include "ui_add_act.h"

#include "connection_check.h"
#include "dialog_frame.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "message_presenter.h"
#include "multi_list_widget.h"
#include "page_manager.h"
#include "picture_fetch.h"
#include "preview.h"
#include "report_engine.h"

#include <QCloseEvent>
#include <QMenu>
#include <QStandardItemModel>

namespace {

// Surname, then the initials of the name and (when there is one) of the
// middle name: "Иванова И. С.".
QString short_name(const QString &surname, const QString &name, const QString &middle_name)
{
    // An empty first name still leaves its dot: a surname with no name gives the surname, a space
    // and a dot. Only the middle name is tested for being empty.
    QString text = surname + QLatin1Char(' ') + name.left(1) + QLatin1Char('.');
    if (!middle_name.isEmpty())
        text += QLatin1Char(' ') + middle_name.left(1) + QLatin1Char('.');
    return text;
}

} // namespace

// The steps depend on their order. The form must exist before the rest touches its widgets, the
// field lists before connect_change_reports walks them, and the preview before the picture views
// are built and used.
add_act::add_act(QWidget *parent) : QDialog(parent), ui(new Ui::add_act)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить новое исследование"));
    // Modal in both modes: behind an open study the doctor must not change
    // patient, take pictures into another study or delete this one. A stored
    // study shows itself from the data layer's answer, so it is shown, not
    // run in an event loop of its own.
    setWindowModality(Qt::ApplicationModal);
    // Run later, this would leave connect_change_reports with empty lists, and edits in those
    // combo boxes and free-text fields would go unnoticed.
    collect_field_lists();
    build_pages();
    build_picture_menu();

    preview = new Preview;
    bool ok = bool(connect(this, &add_act::show_preview, preview, &Preview::show_Image));
    build_media_views();
    connect_change_reports();

    // MultiListWidget is found here too, so the cast picks it out and leaves its item styling
    // alone.
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        if (!qobject_cast<MultiListWidget *>(combo))
            style_combo_items(combo);
    }
    add_strip_shadow(ui->widgetTabbar);
    add_strip_shadow(ui->widgetActImagesToolbar);
    add_strip_shadow(ui->widgetGalleryImagesToolbar);

    ok &= bool(connect(ui->buttonAddAct, &QPushButton::clicked, this, &add_act::on_buttonAddAct_clicked));
    check_connected(ok, Q_FUNC_INFO);

    data_changed = false;
    data_saved = false;
    check_guard = false;
    init_multi_lists();
    collapse_gallery_panel();
    ui->editDescriptionActImage->setMaximumHeight(0);
    ui->editDescriptionActImage->hide();
}

// The preview, the report, the proxies and the media models are freed by hand here. Deleting ui
// frees only the structure of pointers; the widgets go afterwards as children of the dialog.
add_act::~add_act()
{
    // Items still lent to the data layer would have been kept; the data
    // layer is gone by now.
    qDeleteAll(parked_items);
    // While the current study is being saved, act_media itself is in this list. It is skipped here
    // because it is deleted below, and freeing it twice would crash.
    for (const pending_save &save : qAsConst(pending_saves)) {
        if (save.media != act_media)
            delete save.media;
    }
    // The report is held by a QPointer, so if it was already destroyed elsewhere this deletes
    // null, which does nothing.
    delete report;
    delete preview;
    delete ui;
    // A view does not own the model set on it, so both proxies are freed here, ahead of the source
    // model act_media.
    delete act_media_proxy;
    delete gallery_proxy;
    delete act_media;
}

void add_act::collect_field_lists()
{
    // Each entry pairs a list with its free-text field. The surveys have no such field, so code
    // walking the entries must test `other` for null.
    choice_fields = {{ui->editComplaints, ui->editOtherComplaints}, {ui->editBadHabits, ui->editOtherBadHabits},
                     {ui->editDrugs, ui->editOtherDrugs},           {ui->editSTI, ui->editOtherSTI},
                     {ui->editPathologies, ui->editOtherPathologies}, {ui->editSurveys, nullptr},
                     {ui->editContraception, ui->editOtherContraception}, {ui->editTreatment, ui->editOtherTreatment}};
    label_combos = {ui->comboBoxCervix1, ui->comboBoxCervix2, ui->comboBoxColposcopy1, ui->comboBoxColposcopy2};
    // In each pair the second box details the first and is enabled only while the first is at an
    // index other than 0. The order inside a pair therefore matters.
    finding_pairs = {{ui->comboBoxTransformationZone1, ui->comboBoxTransformationZone2},
                     {ui->comboBoxOpenGlands1, ui->comboBoxOpenGlands2},
                     {ui->comboBoxRetentionCysts1, ui->comboBoxRetentionCysts2},
                     {ui->comboBoxVessels1, ui->comboBoxVessels2},
                     {ui->comboBoxKeratosis1, ui->comboBoxKeratosis2},
                     {ui->comboBoxMosaic1, ui->comboBoxMosaic2},
                     {ui->comboBoxPunctation1, ui->comboBoxPunctation2},
                     {ui->comboBoxEpithelium1, ui->comboBoxEpithelium2},
                     {ui->comboBoxEctopia1, ui->comboBoxEctopia2},
                     {ui->comboBoxBoundaries1, ui->comboBoxBoundaries2},
                     {ui->comboBoxIodineZone1, ui->comboBoxIodineZone2}};
    endometriosis = ui->comboBoxEndometriosis;
}

void add_act::build_pages()
{
    // The page numbers are relied on elsewhere: on_buttonAddAct_clicked turns to page 0 for a bad
    // date and to page 1 for a missing diagnosis. Reordering the pages means changing those calls
    // too.
    page_manager = new PageManager(ui->widgetRibbonTabbar, ui->widgetPages);
    page_manager->setPageTab(0, tr("Анкета"), QString(), QString());
    page_manager->setPageTab(1, tr("  Исследование  "), QString(), QString());
    page_manager->setPageTab(2, tr("Снимки"), QString(), QString());
    // The first page is chosen before currentChanged is connected, so this choice does not run
    // on_widgetPages_currentChanged while the window is still being built.
    page_manager->setCurrentPage(0);
    bool ok = bool(connect(ui->widgetPages, &QStackedWidget::currentChanged, this, &add_act::on_widgetPages_currentChanged));
    ok &= bool(connect(ui->reportButton, &QPushButton::clicked, this, &add_act::on_action_generateReport_triggered));
    ok &= bool(connect(ui->logoButton, &QPushButton::clicked, this, &add_act::on_action_setEmblem_triggered));
    check_connected(ok, Q_FUNC_INFO);
}

void add_act::build_picture_menu()
{
    // setMenu does not take ownership of the menu, so the window is made its parent and frees it.
    auto *menu = new QMenu(this);
    QAction *from_file = menu->addAction(tr("Загрузить изображение из файла"));
    QAction *from_gallery = menu->addAction(tr("Загрузить изображение из галереи"));
    bool ok = bool(connect(from_file, &QAction::triggered, this, &add_act::on_action_addImageFromFile_triggered));
    ok &= bool(connect(from_gallery, &QAction::triggered, this, &add_act::on_action_addImageFromGallery_triggered));
    check_connected(ok, Q_FUNC_INFO);
    menu->setStyleSheet(menu_style_sheet);
    ui->buttonAddNewActImage->setMenu(menu);
}

void add_act::build_media_views()
{
    // The gallery's icon size is used for both delegates, so tiles in the study view follow the
    // gallery's setting.
    const QSize icon = ui->treeGalleryMedia->iconSize();
    gallery_proxy = new HierarchicalListSortFilterProxyModel;
    // setModel gives the view a new selection model, so the connection to currentChanged has to
    // come after it. Setting another model on the view later would lose that connection.
    ui->treeGalleryMedia->setModel(gallery_proxy);
    ui->treeGalleryMedia->setItemDelegate(make_media_tile_delegate(icon, false, this));
    bool ok = bool(connect(ui->treeGalleryMedia, &QWidget::customContextMenuRequested, this,
                           &add_act::menu_treeGalleryMedia));
    ok &= bool(connect(ui->treeGalleryMedia->selectionModel(), &QItemSelectionModel::currentChanged, this,
                       &add_act::on_treeGalleryMedia_currentChanged));

    set_picture_file_reader({});

    act_media = new QStandardItemModel;
    act_media_proxy = new HierarchicalListSortFilterProxyModel;
    bind_study_media();
    // The view is bound to the proxy rather than to act_media, because act_media can be replaced
    // when a pending save keeps the old one. The view's selection model and its connection then
    // stay in place.
    ui->treeActMedia->setModel(act_media_proxy);
    ui->treeActMedia->setItemDelegate(make_media_tile_delegate(icon, true, this));
    ok &= bool(connect(ui->treeActMedia->selectionModel(), &QItemSelectionModel::currentChanged, this,
                       &add_act::on_treeActMedia_currentChanged));
    ok &= bool(connect(ui->buttonAddGalleryImage, &QToolButton::clicked, this, &add_act::on_action_addImageToAct_triggered));
    ok &= bool(connect(ui->buttonHideGalleryImages, &QToolButton::clicked, this,
                       &add_act::on_buttonHideGalleryImages_clicked));
    ok &= bool(connect(ui->buttonDeleteCheckedActImages, &QToolButton::clicked, this,
                       &add_act::on_buttonDeleteCheckedActImages_clicked));
    ok &= bool(connect(ui->buttonActImagePreview, &QToolButton::clicked, this, &add_act::on_buttonActImagePreview_clicked));
    check_connected(ok, Q_FUNC_INFO);
}

// Filling the form from code sends the same signals as typing, so code that loads a study has to
// clear data_changed afterwards. Ticks in the multiple-choice lists are not connected here, only
// their free-text fields.
void add_act::connect_change_reports()
{
    bool ok = true;
    // The casts bring both widgets to one pointer type, which the braced list needs for its
    // element type to be deduced.
    for (QDateEdit *edit : {static_cast<QDateEdit *>(ui->editActDate), static_cast<QDateEdit *>(ui->editMenstruationDate)})
        ok &= bool(connect(edit, &QDateEdit::userDateChanged, this, &add_act::data_has_been_changed));
    // This edit has two connections: any new date counts as a change, but it counts as given by
    // the doctor only while placing_menstruation_date is down. Code that places a default date
    // raises that flag first.
    ok &= bool(connect(ui->editMenstruationDate, &QDateEdit::userDateChanged, this, [this] {
        if (!placing_menstruation_date)
            menstruation_date_set = true;
    }));
    for (QTextEdit *edit : {ui->editIncomingDiagnosis, ui->editOutgoingDiagnosis, ui->editConclusion,
                            ui->editRecommendations, ui->editNotes})
        ok &= bool(connect(edit, &QTextEdit::textChanged, this, &add_act::data_has_been_changed));
    for (const choice_field &field : qAsConst(choice_fields)) {
        if (field.other)
            ok &= bool(connect(field.other, &QLineEdit::textChanged, this, &add_act::data_has_been_changed));
    }
    for (QSpinBox *spin : {static_cast<QSpinBox *>(ui->editNumBirths), static_cast<QSpinBox *>(ui->editNumAbortions)})
        ok &= bool(connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &add_act::data_has_been_changed));
    // This is a copy, so the boxes appended below do not end up in label_combos.
    QVector<QComboBox *> combos = label_combos;
    for (const finding_pair &pair : qAsConst(finding_pairs)) {
        combos << pair.first << pair.second;
        // The detail is asked for only while the finding is present.
        QComboBox *partner = pair.second;
        // The partner is captured by value because `pair` ends with its loop pass. It is also the
        // connection's context, so the connection ends with it. Index 0 disables the detail and
        // index 2 enables it; connecting alone sets no state, only a later change of index does.
        ok &= bool(connect(pair.first, qOverload<int>(&QComboBox::currentIndexChanged), partner,
                           [partner](int index) { partner->setEnabled(index != 0); }));
    }
    combos << endometriosis;
    for (QComboBox *combo : qAsConst(combos))
        ok &= bool(connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &add_act::data_has_been_changed));
    check_connected(ok, Q_FUNC_INFO);
}

// ---- the two modes ---------------------------------------------------------------------

void add_act::collapse_gallery_panel()
{
    // A running animation is stopped first, so that it cannot go on changing the panel after the
    // width is set to 0 below.
    if (gallery_animation)
        gallery_animation->stop();
    ui->treeGalleryMedia->hide();
    ui->labelMessage->clear();
    ui->labelMessage->hide();
    ui->widgetGalleryImages->setMaximumWidth(0);
    ui->widgetGalleryImages->hide();
    gallery_shown = false;
}

bool add_act::leave_open_study()
{
    if (!isVisible())
        return true;
    // close() runs closeEvent, which asks the question, and returns false when that event was
    // ignored. The doctor's refusal reaches the caller this way.
    return close();
}

bool add_act::prepare_add_form(QSqlRecord patient, int serie_id)
{
    // This comes before any member is touched: if the doctor keeps the open study, it must remain
    // exactly as it was.
    if (!leave_open_study())
        return false;
    // This must come before empty_act_media below. Otherwise the rows of a model still lent to a
    // save would be taken away while the data layer uses it.
    leave_media_to_save();
    // No study is awaited in add mode, so a late answer to an earlier read must find nothing to
    // match.
    requested_study = {-1, -1};
    patient_record = patient;
    next_serie_id = serie_id;
    // The mode is switched before the fields are cleared, because in edit mode
    // data_has_been_changed would put the "changes made" title on the window.
    edit_mode = false;
    data_saved = false;
    // In add mode this flag does not decide whether closing asks; may_discard_study looks at it
    // only in edit mode.
    data_changed = false;
    serie_id_map.clear();

    ui->buttonAddAct->setText(tr("Добавить"));
    frame->setWindowTitle(tr("Добавить новое исследование"));
    ui->editActDate->setEnabled(true);

    ui->labelMedicalInstitution->clear();
    for (QTextEdit *edit : {ui->editIncomingDiagnosis, ui->editOutgoingDiagnosis, ui->editConclusion,
                            ui->editRecommendations, ui->editNotes})
        edit->clear();
    ui->labelInfo->setText(no_creator_line());
    ui->editActDate->setDate(QDate::currentDate());
    show_patient_label();
    set_doctor_from_current_user();

    clear_form();
    empty_act_media();
    // The checked pictures are added after the old ones are emptied; the other way round they
    // would be thrown out at once.
    add_checked_gallery_images();

    collapse_gallery_panel();
    hide_description_pane();
    setFocus();
    return true;
}

bool add_act::prepare_edit_form(QSqlRecord patient, QSqlRecord act, int serie_id)
{
    if (!leave_open_study())
        return false;
    leave_media_to_save();
    // The id and src are noted before getting_act is sent, since a directly connected receiver
    // could answer within the emit. on_get_act_succeed drops an answer that differs from this
    // pair.
    requested_study = {act.value(0).toInt(), act.value(1).toInt()};
    patient_record = patient;
    act_record = act;
    next_serie_id = serie_id;
    edit_mode = true;
    data_saved = false;
    serie_id_map.clear();

    ui->buttonAddAct->setText(tr("Сохранить"));
    frame->setWindowTitle(tr("Исследование"));
    ui->editActDate->setEnabled(false);

    act_data.clear();
    specific_act_data.clear();
    ui->labelDoctorName->clear();
    // For the request act_data holds only the id and src; the answer replaces the list with the
    // full record.
    act_data << act.value(0) << act.value(1);
    set_act_doctor(act.value(10).toInt(), act.value(11).toInt());

    empty_act_media();
    collapse_gallery_panel();
    hide_description_pane();
    // The request goes out after the media are emptied. If the answer came back during the emit,
    // emptying later would remove the pictures it had just loaded.
    emit getting_act(act_data, specific_act_data);
    setFocus();
    return true;
}

void add_act::empty_act_media()
{
    // takeItem hands the item over but leaves its row in place, so with three rows the count stays
    // 3 until removeRows. Removing the rows directly would delete the items, including one still
    // lent to the data layer, which discard_item keeps.
    for (int row = act_media->rowCount() - 1; row >= 0; --row)
        discard_item(act_media->takeItem(row));
    act_media->removeRows(0, act_media->rowCount());
}

void add_act::show_patient_label()
{
    // The patient record holds the name at 2, the surname at 3 and the middle name at 4, so the
    // arguments are not in column order.
    ui->labelPatientName->setText(short_name(patient_record.value(3).toString(), patient_record.value(2).toString(),
                                             patient_record.value(4).toString()));
}

void add_act::set_doctor_from_current_user()
{
    // In add mode the doctor is the logged-in user and no request is sent. The id and src are kept
    // from the user, and only the name is replaced by its short form for display.
    const doctor_info user = current_user.get();
    act_doctor = user;
    act_doctor.name = short_name(user.surname, user.name, user.second_name);
    ui->labelDoctorName->setText(act_doctor.name);
    ui->labelMedicalInstitution->setText(act_doctor.institution);
}

void add_act::set_act_doctor(int id, int src)
{
    // This text is also a marker: on_buttonAddAct_clicked compares the institution label with the
    // same translated string and refuses to save while it stands. The two must be changed
    // together.
    const QString unknown = tr("не установлено");
    ui->labelDoctorName->setText(unknown);
    ui->labelMedicalInstitution->setText(unknown);
    ui->labelInfo->setText(unknown_creator_line());
    act_doctor = doctor_info();
    act_doctor.id = id;
    act_doctor.src = src;
    act_doctor.name = unknown;
    act_doctor.institution = unknown;
    // With -1 for either number there is nobody to look up, and the placeholders stay. Otherwise
    // they stand until on_get_doc_res brings the real name and institution.
    if (id != -1 && src != -1)
        emit getting_doc(id, src, database::act_doctor_info);
}

void add_act::on_get_doc_res(bool succeed, QString name, QString institution, database::TargetName target)
{
    // A study without a known doctor asked for none: an answer then is
    // another study's.
    if (!succeed || target != database::act_doctor_info || !edit_mode || act_doctor.id == -1 || act_doctor.src == -1)
        return;
    act_doctor.name = name;
    act_doctor.institution = institution;
    ui->labelDoctorName->setText(name);
    ui->labelMedicalInstitution->setText(institution);
    ui->labelInfo->setText(creator_line(name, QString::number(act_doctor.id), QString::number(act_doctor.src)));
}

void add_act::on_get_act_succeed(QList<QVariant> study, QList<QVariant> specific_study)
{
    // Another window's read never reaches here. The answer for a study
    // asked for before the current one, or after the window went back to
    // add mode, is not this study's; a second answer for it would overwrite
    // what the doctor began to change.
    if (!edit_mode || study.size() < 2 || study.value(0).toInt() != requested_study.first ||
        study.value(1).toInt() != requested_study.second)
        return;
    // Taking the answer uses up the request: with the pair back at -1, -1, a repeated answer for
    // the same id and src fails the test above.
    requested_study = {-1, -1};
    act_data = study;
    specific_act_data = specific_study;
    ui->editActDate->setDate(act_data.value(14).toDate());
    show_patient_label();
    // Set as plain text, stored characters such as < are shown as they are and not read as markup.
    ui->editIncomingDiagnosis->setPlainText(act_data.value(2).toString());
    ui->editOutgoingDiagnosis->setPlainText(act_data.value(3).toString());
    ui->editConclusion->setPlainText(act_data.value(4).toString());
    ui->editRecommendations->setPlainText(act_data.value(5).toString());
    ui->editNotes->setPlainText(act_data.value(6).toString());
    fill_form(specific_act_data);
    // Filling the fields has raised data_changed and altered the title through their signals, so
    // both are put back only now. Changes reported after this point count as the doctor's.
    frame->setWindowTitle(tr("Исследование"));
    data_changed = false;
    load_act_media(act_data.value(0).toInt(), act_data.value(1).toInt());
    add_checked_gallery_images();
    if (!isVisible())
        show();
}

void add_act::data_has_been_changed()
{
    data_changed = true;
    ++changes_made;
    if (edit_mode)
        frame->setWindowTitle(tr("Исследование (внесены изменения)"));
}

void add_act::data_is_unchanged()
{
    // changes_made is left alone: it records that something changed at some time, not that the
    // change is unsaved.
    data_changed = false;
    if (edit_mode)
        frame->setWindowTitle(tr("Исследование"));
}

// ---- saving and closing ----------------------------------------------------------------

void add_act::on_buttonAddAct_clicked()
{
    if (saving)
        return; // the first request is still with the data layer
    const QDate date = ui->editActDate->date();
    // The page is turned before the animation, since the field may lie on a page that is not in
    // view.
    if (!date.isValid()) {
        page_manager->setCurrentPage(0);
        ui->editActDate->animateError();
        return;
    }
    if (ui->editIncomingDiagnosis->toPlainText().isEmpty()) {
        page_manager->setCurrentPage(1);
        ui->editIncomingDiagnosis->animateError();
        return;
    }
    // A missing user shows as a negative id. In edit mode the institution label also holds saving
    // back until the study's doctor has been read.
    if (act_doctor.id < 0 || ui->labelMedicalInstitution->text() == tr("не установлено")) {
        MessagePresenter::instance().show_labelled(
            nullptr, QMessageBox::Warning, QStringLiteral("Внимание"),
            QStringLiteral("Текущий пользователь не установлен. \nВыполните вход в программу под своей учетной "
                           "записью, прежде чем продолжать работу с исследованием."),
            QMessageBox::Ok, {{QMessageBox::Ok, QStringLiteral("Да")}});
        return;
    }
    act_data = build_act_data();
    specific_act_data = collect_specific_act_data();
    // act_media is the data layer's until it answers or reports a failure;
    // the window keeps every input, so a failed save can be repeated.
    saving = true;
    // The entry is added before the emit, so an answer arriving within it finds its own save. The
    // mode is stored with it because by then the window may have moved to another study.
    pending_saves.append({act_media, edit_mode});
    if (edit_mode)
        emit editing_act(act_data, specific_act_data, act_media);
    else
        emit adding_act(act_data, specific_act_data, act_media);
}

void add_act::on_study_save_failed()
{
    // Answers come in the order of the saves, so the oldest entry is the one answered. With no
    // entry left, the answer is taken to be about the current study.
    const pending_save save = pending_saves.isEmpty() ? pending_save{act_media, edit_mode} : pending_saves.takeFirst();
    if (save.media != act_media) {
        // The study it was for has been closed; the data layer told why.
        free_study_media(save.media);
        return;
    }
    // Only a failure of the current study's own save reopens the button; the form still holds the
    // input for another try.
    saving = false;
}

void add_act::on_acts_data_procceed()
{
    // The model pointer tells whose save this is. If study A was saved with one model and the
    // window now shows B with another, the pointers differ: A's model is freed, while B's fields
    // and its saving flag stay untouched.
    const pending_save save = pending_saves.isEmpty() ? pending_save{act_media, edit_mode} : pending_saves.takeFirst();
    if (save.media != act_media) {
        // Stored, though its window was closed and another study opened
        // meanwhile: that one stays as it is.
        show_toast(save.edit ? tr("Данные исследования обновлены") : tr("Новое исследование добавлено в базу"));
        free_study_media(save.media);
        emit need_widgets_upd();
        return;
    }
    saving = false;
    show_toast(edit_mode ? tr("Данные исследования обновлены") : tr("Новое исследование добавлено в базу"));
    // The data layer is done with the study's media.
    shown_item = nullptr;
    empty_act_media();
    emit need_widgets_upd();
    // This has to be set before close(): closeEvent asks may_discard_study, which in add mode
    // would otherwise warn of losing a study that is already stored.
    data_saved = true;
    close();
}

bool add_act::may_discard_study()
{
    // A new study asks until it is saved, even if nothing was typed. A stored one asks only after
    // a change, so opening it just to look closes without a question.
    if (data_saved || (edit_mode && !data_changed))
        return true;
    return may_drop_input(
        QStringLiteral("Вы действительно хотите закрыть исследование?\nВсе несохраненные данные будут потеряны"));
}

void add_act::closeEvent(QCloseEvent *event)
{
    // A window that is not shown has no study to lose, so a close sent to it goes through without
    // the question.
    if (!isVisible()) {
        event->accept();
        return;
    }
    if (!may_discard_study()) {
        event->ignore();
        return;
    }
    ui->labelActImageName->clear();
    ui->labelActImage->clear();
    // The event is accepted here without calling QDialog::closeEvent, which would call reject()
    // and ask the question a second time.
    event->accept();
}

void add_act::reject()
{
    // Escape arrives here and not through closeEvent, so the question has to be asked here as
    // well. A refusal returns before anything on the window is cleared.
    if (isVisible() && !may_discard_study())
        return;
    ui->labelActImageName->clear();
    ui->labelActImage->clear();
    QDialog::reject();
}
