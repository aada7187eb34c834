#pragma once

#include "comparison_list.h"
#include "database.h"
#include "image_viewer_pane.h"
#include "pane_pair.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPersistentModelIndex>
#include <QVariant>
#include <functional>
#include <optional>

class AtlasSortFilterProxyModel;
class AtlasTableModel;
class ElidedLabel;
class QAbstractItemModel;
class KeyDispatch;
class QAction;
class QActionGroup;
class QLineEdit;
class QPoint;
class QPushButton;
class QSqlRecord;
class QTableView;
class QTextEdit;
class QWidget;
class add_atlas_record;
class compare_images;

// The atlas page: the table of reference diagnoses with the chosen entry's
// illustration and description, its search, the entry editor, the choice of
// atlas, and beside it a comparison list whose picture can be overlaid on the
// illustration.
class AtlasPage : public QObject
{
    Q_OBJECT

public:
    // The study current on the patients page, by key; none when no study is chosen.
    using ChosenStudy = std::function<std::optional<QPair<int, int>>()>;

    // The form's widgets the page owns: its two panes, its comparison list,
    // and the atlas table with its search, description and buttons.
    struct Widgets
    {
        ImageViewerPaneWidgets diagnosis_pane;
        ImageViewerPaneWidgets cmp_pane;
        ComparisonListWidgets cmp_list;
        QTableView *tableAtlas;
        QLineEdit *editSearchDiagnosis;
        QTextEdit *editDiagnosisDescription;
        ElidedLabel *labelDiagnosisImageName;
        QPushButton *buttonDiagnosisGoLeft;
        QPushButton *buttonDiagnosisGoRight;
        QPushButton *buttonAddDiagnosis;
        QPushButton *buttonUpdateAtlasTable;
        QPushButton *buttonCompareImages;
    };

    // `window` parents the page's questions and menus; `left` and `right` are
    // the window's press-and-hold state for the illustration and the list's
    // pane; the page registers its key actions in `keys`.
    AtlasPage(const Widgets &widgets, QWidget *window, add_atlas_record *editor, compare_images *overlay,
              const PaneHoldState &left, const PaneHoldState &right, const ComparisonSources &sources,
              ChosenStudy chosen_study, KeyDispatch &keys, QObject *parent = nullptr);

    // Requests to the database worker and its answers.
    void connect_database(database *db);
    // The atlas choice of the settings menu, until refresh_atlass_list makes
    // the page's own group.
    void use_atlas_group(QActionGroup *group);
    void refresh_atlass_list();
    // A table row as a record of its columns, as the record editors take it.
    using RowRecord = std::function<QSqlRecord(const QAbstractItemModel *model, int row)>;
    void set_row_record(RowRecord reader) { row_record = std::move(reader); }

    AtlasSortFilterProxyModel *atlas_filter() const { return atlas_filter_model; }
    QActionGroup *atlas_group() const { return atlas_group_; }
    ImageViewerPane *diagnosis_image_pane() const { return diagnosis_pane; }
    ImageViewerPane *atlas_cmp_image_pane() const { return atlas_cmp_pane; }
    ComparisonList *comparison_list() const { return cmp_list; }
    // One repeat of the held pane button.
    void step_held_panes(int action, int step) const { panes.step_held(action, step); }

    // Answers of the worker and of the atlas editor.
    void on_tableAtlas_fill(bool result, AtlasTableModel *new_model);
    void on_illustrationAtlas_getSucceed(database::TargetName target);
    void on_recordAtlas_deleteSucceed();
    void on_diagnosisAtlas_add(const QString &diagnosis);
    void on_recordAtlas_add();
    void on_recordAtlas_edit();

    void load_galleryImages_to_atlasCmp();
    void load_actImages_to_atlasCmp();

signals:
    // Requests to the database worker.
    void filling_table_atlas();
    void filling_table_atlas(QString atlas_name);
    void getting_illustration_atlas(int id, int src, int atlas_num, QList<QVariant> *data,
                                    database::TargetName target);
    void deleting_atlas_record(int id, int src);
    // A short notice for the window's toast.
    void toast_requested(const QString &text);
    // The list's add button: a picture from a file into the gallery.
    void add_new_gallery_image_requested();

public slots:
    void update_tableAtlas();
    void select_Atlas(QAction *atlasnum);
    // hot keys
    void add_diagnosis_to_atlas();
    void update_diagnosis_atlas();
    void search_diagnosis();
    void delete_diagnosis();
    // the page's form widgets
    void on_editSearchDiagnosis_textChanged(const QString &text);
    void on_buttonDiagnosisGoLeft_clicked();
    void on_buttonDiagnosisGoRight_clicked();
    void on_tableAtlas_doubleClicked(const QModelIndex &index);
    void on_buttonAddDiagnosis_clicked();
    void on_buttonUpdateAtlasTable_clicked();
    void on_buttonCompareImages_clicked();
    void on_buttonGalleryImagesToAtlasCmp_clicked();
    void on_buttonActImagesToAtlasCmp_clicked();
    void on_buttonAtlasCmpImageGoLeft_clicked();
    void on_buttonAtlasCmpImageGoRight_clicked();
    void on_buttonAddAtlasCmpImage_clicked();
    // The panes' scale-menu entry of the gallery's loads.
    void on_atlasImages_fitWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connect_form();
    void register_key_actions(KeyDispatch &keys);
    void clear_atlas_entry();
    void show_atlas_illustration();
    int current_atlas_source_row() const;
    bool study_chosen() const;
    void choose_atlas_record(const QModelIndex &current);
    void on_action_editAtlasRecord_triggered();
    void on_action_deleteAtlasRecord_triggered();
    void custom_menu_tableAtlas(const QPoint &position);
    void customMenuRequested(const QPoint &position);
    // record editor (atlas_page_forms.cpp)
    void open_atlas_form(const QSqlRecord *entry, bool study_chosen);
    void open_unknown_diagnosis_form(const QString &diagnosis);

    Widgets w;
    QWidget *window = nullptr;
    add_atlas_record *atlas_dialog = nullptr;
    compare_images *compare_dialog = nullptr;
    QStandardItemModel *patient_media_model = nullptr;
    ChosenStudy chosen_study;
    RowRecord row_record;
    ImageViewerPane *diagnosis_pane = nullptr;
    ImageViewerPane *atlas_cmp_pane = nullptr;
    PanePair panes;
    ComparisonList *cmp_list = nullptr;
    QActionGroup *atlas_group_ = nullptr;
    // The worker hands over a new table model with every fill; the page
    // owns it from then on.
    AtlasTableModel *atlas_table_model = nullptr;
    AtlasSortFilterProxyModel *atlas_filter_model = nullptr;
    QList<QVariant> atlas_illustration;
    // A list handed to the worker is not touched again until its answer;
    // what was asked for meanwhile waits for that answer.
    QPersistentModelIndex wanted_atlas_index;
    bool atlas_illustration_in_flight = false;
    QImage diagnosis_image;
    bool atlas_header_menu_connected = false;
    // The diagnosis column: half the table's width, followed as it changes.
    static constexpr int diagnosis_column = 3;
    int diagnosis_column_width = -1;
};
