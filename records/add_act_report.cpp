// The study report: choosing its pictures, its variables from what the
// window shows, and opening it in the report engine's preview; the report
// hot key.

#include "add_act.h"
#include "ui_add_act.h"

#include "connection_check.h"
#include "data_folder.h"
#include "date_text.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "key_combinations.h"
#include "message_presenter.h"
#include "multi_list_widget.h"
#include "ordered_worker.h"
#include "report_collage.h"
#include "report_engine.h"
#include "study_record_codec.h"

#include <QDir>
#include <QShortcut>
#include <QStandardItemModel>
#include <memory>

using namespace study_record;

namespace {

// Only a full check counts: a partial one has the value 1 and is refused, and an index with no
// check state leaves ok false.
bool is_checked(const QModelIndex &index)
{
    bool ok = false;
    const int state = index.data(Qt::CheckStateRole).toInt(&ok);
    return ok && state == Qt::Checked;
}

QString or_dash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

// The table must hold at least key_combinations_count rows. It can be applied again after the keys
// change: the existing shortcut then gets the new key, and no second connection is made. If
// several rows match, the last one decides.
void add_act::check_act_hotkeys(key_combinations *table)
{
    if (!table)
        return;
    for (int k = 0; k < key_combinations_count; ++k) {
        const key_combinations &row = table[k];
        // Rows are found by their translated texts, so the table has to carry the same wording
        // that tr returns here.
        if (row.category != tr("Окно \"Исследование\"") || row.command_name != tr("Сформировать отчет"))
            continue;
        const QKeySequence key(row.sequence, QKeySequence::PortableText);
        if (report_shortcut) {
            report_shortcut->setKey(key);
            continue;
        }
        report_shortcut = new QShortcut(key, this);
        report_shortcut->setContext(Qt::WindowShortcut);
        check_connected(
            connect(report_shortcut, &QShortcut::activated, this, &add_act::on_action_generateReport_triggered),
            Q_FUNC_INFO);
    }
}

// Collects the checked pictures in the order the proxy shows them. With pictures chosen, the
// report waits until they have been read; with none, it is built at once. build_report_file lifts
// the guard again.
void add_act::on_action_generateReport_triggered()
{
    // The chosen pictures of an earlier report are still being read.
    if (report_pictures_requested)
        return;
    report_items.clear();
    for (int row = 0; row < act_media_proxy->rowCount(); ++row) {
        const QModelIndex top = act_media_proxy->index(row, 0);
        const int children = act_media_proxy->rowCount(top);
        // The indexes belong to the proxy, while the items live in act_media, so each index is
        // mapped back first. The list only borrows the item pointers.
        const auto take = [this](const QModelIndex &index) {
            if (auto *item = dynamic_cast<DataPreviewItem *>(act_media->itemFromIndex(act_media_proxy->mapToSource(index))))
                report_items << item;
        };
        if (children == 0) {
            if (is_checked(top))
                take(top);
            continue;
        }
        // For an entry with visible children only their checks count; the check of the parent
        // itself is not looked at.
        for (int k = 0; k < children; ++k) {
            const QModelIndex child = act_media_proxy->index(k, 0, top);
            if (is_checked(child))
                take(child);
        }
    }
    if (!report_items.isEmpty()) {
        // Set before the signal: a directly connected receiver could answer during the emit, and
        // setting the flag afterwards would then block later reports. While it is set,
        // report_items, whose address is handed out, is not rebuilt either.
        report_pictures_requested = true;
        emit getting_report_imgs(&report_items);
        return;
    }
    report_items.clear();
    build_report_file(nullptr);
}

// Pairs each variable name with its text, taken mostly from the widgets, so changes not yet saved
// appear in the report too. The names are the link to the template and have to stay in step with
// it.
QList<QPair<QString, QVariant>> add_act::report_text_variables() const
{
    QList<QPair<QString, QVariant>> variables;
    QString patient = patient_record.value(3).toString() + QLatin1Char(' ') + patient_record.value(2).toString();
    const QString middle_name = patient_record.value(4).toString();
    // The separating space is added only together with a middle name, so a patient without one
    // gets no trailing space.
    if (!middle_name.isEmpty())
        patient += QLatin1Char(' ') + middle_name;
    const QVariantList specific = collect_specific_act_data();

    variables << qMakePair(QStringLiteral("patient_info"), QVariant(patient));
    variables << qMakePair(QStringLiteral("birthday"), QVariant(date_text::shown_date(patient_record.value(6).toDate())));
    variables << qMakePair(QStringLiteral("address"), QVariant(patient_record.value(7).toString()));
    variables << qMakePair(QStringLiteral("num_of_birth"), QVariant(specific.value(2).toString()));
    variables << qMakePair(QStringLiteral("num_of_abortions"), QVariant(specific.value(3).toString()));
    // A date the doctor never gave is not the patient's: the report leaves
    // its line out.
    if (menstruation_date_set)
        variables << qMakePair(QStringLiteral("menstruation_date"),
                               QVariant(date_text::shown_date(specific.value(4).toDate())));

    // Names are matched to choice_fields by position alone. Reordering the fields means reordering
    // the names, and a ninth field would read past the end of the array.
    static const char *const choice_names[] = {"complaints", "bad_habits", "drugs",         "STI",
                                               "pathologies", "surveys",    "contraception", "treatment"};
    for (int k = 0; k < choice_fields.size(); ++k) {
        const choice_field &field = choice_fields.at(k);
        variables << qMakePair(QString::fromLatin1(choice_names[k]),
                               QVariant(report_choices(field.list->checkedItems(), choice_lists().at(k),
                                                       field.other ? field.other->text() : QString())));
    }
    const auto both = [](const QComboBox *first, const QComboBox *second) {
        return first->currentText().toLower() + QStringLiteral(", ") + second->currentText().toLower();
    };
    variables << qMakePair(QStringLiteral("cervix"), QVariant(both(label_combos.at(0), label_combos.at(1))));
    variables << qMakePair(QStringLiteral("colposcopy"), QVariant(both(label_combos.at(2), label_combos.at(3))));
    // These names follow the order of finding_pairs in the same way, one for each of the eleven
    // pairs.
    static const char *const pair_names[] = {"transformation_zone", "open_glands", "retention_cysts", "vessels",
                                             "keratosis",           "mosaic",      "punctation",      "acetowhite_epithelium",
                                             "ectopia",             "boundaries",  "iodine_negative_zone"};
    for (int k = 0; k < finding_pairs.size(); ++k) {
        const finding_pair &pair = finding_pairs.at(k);
        QString text = pair.first->currentText().toLower();
        // An absent finding shows only the text of its first combo; the detail is added when the
        // finding is present, as in collect_specific_act_data.
        if (pair.first->currentIndex() != 0)
            text += QStringLiteral(", ") + pair.second->currentText().toLower();
        variables << qMakePair(QString::fromLatin1(pair_names[k]), QVariant(text));
    }
    variables << qMakePair(QStringLiteral("endometriosis"), QVariant(endometriosis->currentText().toLower()));

    // The free texts print a dash when empty, so their headings are never followed by nothing.
    variables << qMakePair(QStringLiteral("incoming_diagnosis"), QVariant(or_dash(ui->editIncomingDiagnosis->toPlainText())));
    variables << qMakePair(QStringLiteral("outgoing_diagnosis"), QVariant(or_dash(ui->editOutgoingDiagnosis->toPlainText())));
    variables << qMakePair(QStringLiteral("conclusion"), QVariant(or_dash(ui->editConclusion->toPlainText())));
    variables << qMakePair(QStringLiteral("recommendations"), QVariant(or_dash(ui->editRecommendations->toPlainText())));
    variables << qMakePair(QStringLiteral("notes"), QVariant(or_dash(ui->editNotes->toPlainText())));
    variables << qMakePair(QStringLiteral("doctor_info"), QVariant(ui->labelDoctorName->text()));
    variables << qMakePair(QStringLiteral("date"), QVariant(date_text::shown_date(ui->editActDate->date())));
    return variables;
}

// Takes ownership of the vector, which is null for a report without pictures, then gets the emblem
// and passes both to finish_report, either directly or after the emblem has been read on the
// worker.
void add_act::build_report_file(QVector<QImage> *imgs)
{
    // The data layer hands the vector over; it is ours to free.
    std::unique_ptr<QVector<QImage>> pictures(imgs);
    report_pictures_requested = false;
    report_items.clear();
    release_parked_items();
    // Each report gets a number, so a late emblem can be recognised. If report 1 is still waiting
    // when report 2 is asked for, the answer for 1 finds 1 against 2 and only refreshes the kept
    // emblem.
    const int asked = ++reports_asked;
    // The emblem file may have been put there by hand: read under the bound,
    // off the window's thread, unless it is as it was when last read.
    const QString path = data_folder_path + QStringLiteral("/emblem.png");
    const FileStamp file = FileStamp::of(path);
    // A negative size means there is no file to read, and the report goes on with a null emblem.
    // An unchanged stamp reuses the picture kept from the last read.
    if (file.size < 0 || (file.path == emblem_stamp.path && file.same_file_state(emblem_stamp))) {
        finish_report(std::move(pictures), file.size < 0 ? QImage() : emblem);
        return;
    }
    struct read_emblem
    {
        QImage picture;
        FileStamp stamp;
    };
    const ThumbnailLoader::Reader read = read_picture_file;
    // A lambda that captures a unique_ptr by move cannot be copied. The shared holder keeps the
    // callback copyable, while the vector still has a single owner that is moved out once.
    auto waiting = std::make_shared<std::unique_ptr<QVector<QImage>>>(std::move(pictures));
    emblem_files->run(
        this,
        [path, read] {
            read_emblem answer;
            // The stamp is taken before the picture: if the file changes during the read, the
            // older stamp no longer matches and the next report reads it again.
            answer.stamp = FileStamp::of(path);
            answer.picture = read(path, QSize(), nullptr);
            return answer;
        },
        [this, asked, waiting](read_emblem answer) {
            // Kept even when this report has been overtaken, so the next one can use it without
            // reading the file.
            emblem = answer.picture;
            emblem_stamp = answer.stamp;
            // A later report takes the place of this one.
            if (asked == reports_asked)
                finish_report(std::move(*waiting), emblem);
        });
}

void add_act::finish_report(std::unique_ptr<QVector<QImage>> pictures, const QImage &emblem_picture)
{

    // One report at a time: the previous engine and its preview go.
    delete report;
    // The window is the parent, so the last engine is freed with it if no further report replaces
    // it.
    report = new ReportEngine(this);
    const QString template_path = orvanta::program_file(QStringLiteral("report.lrxml"));
    if (!report->loadFromFile(template_path)) {
        // The report is still made, in the plain layout that shows every
        // value; the doctor learns why it looks different.
        show_warning(this, tr("Шаблон отчёта не прочитан"),
                     tr("Не удалось прочитать шаблон отчёта %1: %2. Отчёт будет напечатан в простом виде.")
                         .arg(QDir::toNativeSeparators(template_path), report->load_error()));
    }
    for (const auto &variable : report_text_variables())
        report->setReportVariable(variable.first, variable.second);
    // Without pictures the variable is not set at all, rather than set to an empty image; the
    // emblem below is treated the same way.
    if (pictures && !pictures->isEmpty()) {
        // Kept in memory only: the collage shows a patient's pictures and
        // is not left behind in a file.
        report->setReportVariable(QStringLiteral("image"), report_collage(*pictures));
    }
    if (!emblem_picture.isNull())
        report->setReportVariable(QStringLiteral("emblem"), emblem_picture);
    // Comes last, because the preview has to find every variable already set.
    report->previewReport(this);
}
