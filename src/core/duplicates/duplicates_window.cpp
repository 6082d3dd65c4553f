// Tf_duplicates: find, mark, merge and undo.
#include "core/duplicates/duplicates_window.h"

#include "core/grids/grid_export.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core {

namespace {

QString tr2(const char* english, const QString& arabic)
{
    // Chosen at each call, so the labels follow the user's language at the moment the window is
    // built.
    return isEnglishUser() ? QString::fromUtf8(english) : arabic;
}

// Groups the window lists at most; the strongest come first.
constexpr int kMaxGroups = 5000;

}  // namespace

Tf_duplicates::Tf_duplicates(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_duplicates"));
    setWindowTitle(tr2("Duplicates", QStringLiteral("المرضى المكررون")));
    // Arabic users get the whole window laid out right to left.
    if (!isEnglishUser())
        setLayoutDirection(Qt::RightToLeft);

    BtnFind = new QPushButton(tr2("Find", QStringLiteral("بحث")), this);
    BtnFind->setObjectName(QStringLiteral("BtnFind"));
    BtnNotDuplicates = new QPushButton(tr2("Not duplicates", QStringLiteral("ليسا مكررين")), this);
    BtnMerge = new QPushButton(tr2("Merge", QStringLiteral("دمج")), this);
    BtnUndo = new QPushButton(tr2("Undo merge", QStringLiteral("تراجع عن الدمج")), this);
    BtnClose = new QPushButton(tr2("Close", QStringLiteral("اغلاق")), this);
    connect(BtnFind, &QPushButton::clicked, this, &Tf_duplicates::BtnFindClick);
    connect(BtnNotDuplicates, &QPushButton::clicked, this, &Tf_duplicates::BtnNotDuplicatesClick);
    connect(BtnMerge, &QPushButton::clicked, this, &Tf_duplicates::BtnMergeClick);
    connect(BtnUndo, &QPushButton::clicked, this, &Tf_duplicates::BtnUndoClick);
    // Close accepts the dialog; searches, marks and merges already took effect when their buttons
    // were pressed.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    Progress = new QProgressBar(this);
    // Shown only while a search runs.
    Progress->setVisible(false);
    Status = new QLabel(this);
    Groups = new QTreeWidget(this);
    // A group row fills only the first column, with its score; each patient row below fills all
    // five.
    Groups->setColumnCount(5);
    Groups->setHeaderLabels(isEnglishUser() ? QStringList{"Score / file", "Name", "Birth date", "Telephone", "Number"}
                                            : QStringList{QStringLiteral("الدرجة / الملف"), QStringLiteral("الاسم"),
                                                          QStringLiteral("تاريخ الميلاد"), QStringLiteral("الهاتف"),
                                                          QStringLiteral("الرقم")});
    Groups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The name takes the room the other columns leave; the others take what they show.
    Groups->header()->setStretchLastSection(false);
    Groups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Groups->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    Merges = new QListWidget(this);
    Merges->setMaximumHeight(120);
    // The export is given the tree itself, so it writes the groups as listed, at most kMaxGroups
    // of them.
    BtnExport = exportButton(this, Groups, tr2("duplicates", QStringLiteral("المرضى المكررون")));
    // Keeps the export button from becoming the dialog's default when it takes focus, so Enter
    // does not export.
    BtnExport->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(BtnFind);
    top->addWidget(Progress, 1);
    top->addWidget(Status, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(BtnNotDuplicates);
    actions->addWidget(BtnMerge);
    actions->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BtnUndo);
    bottom->addStretch(1);
    bottom->addWidget(BtnExport);
    bottom->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Groups, 1);
    layout->addLayout(actions);
    layout->addWidget(new QLabel(tr2("Merges", QStringLiteral("عمليات الدمج")), this));
    layout->addWidget(Merges);
    layout->addLayout(bottom);
    resize(820, 600);
    // The active merges are listed as soon as the window opens, before any search.
    showMerges();
}

void Tf_duplicates::failed(const QString& why) { message(this, QMessageBox::Warning, windowTitle(), why); }

void Tf_duplicates::BtnFindClick()
{
    m_groups.clear();
    Groups->clear();
    Progress->setVisible(true);
    Progress->setValue(0);
    try {
        DuplicateIndex index;
        // The callback receives the rows done so far and the total. The maximum is at least 1
        // because a bar with range 0..0 turns into a busy indicator. Events are processed without
        // user input so the bar repaints while no button can start a second search.
        index.load(*modul->master, [this](int done, int total) {
            Progress->setMaximum(std::max(total, 1));
            Progress->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
        // The remembered not-duplicate pairs are read fresh on each search and handed to the
        // index's pairs().
        m_groups = groupPairs(index, index.pairs(notDuplicatePairs(*modul->master)));
    } catch (const data::DataError& e) {
        Progress->setVisible(false);
        failed(e.message());
        return;
    }
    Progress->setVisible(false);
    showGroups();
}

void Tf_duplicates::showGroups()
{
    Groups->clear();
    // Only the first kMaxGroups groups become rows, yet the status counts them all: 6200 groups
    // list 5000 and report 6200.
    const int shown = std::min(int(m_groups.size()), kMaxGroups);
    for (int g = 0; g < shown; ++g) {
        const DuplicateGroup& group = m_groups[g];
        auto* item = new QTreeWidgetItem(Groups, {QString::number(group.score)});
        // The score is stored as a number next to its text.
        item->setData(0, CellValueRole, group.score);
        for (const PatientKey& p : group.patients) {
            auto* child = new QTreeWidgetItem(item, {p.fileNo, p.name, p.birth.toString(QStringLiteral("dd/MM/yyyy")), p.tel,
                                                     QString::number(p.pid)});
            // The PID stored here is what selectedPair and selectPatients read back.
            child->setData(0, Qt::UserRole, p.pid);
            // An invalid date shows as empty text and gets no date value.
            if (p.birth.isValid())
                child->setData(2, CellValueRole, p.birth);
            child->setData(4, CellValueRole, p.pid);
        }
        item->setExpanded(true);
    }
    // The Arabic text is the same for one group and many.
    Status->setText((m_groups.size() == 1 ? tr2("%1 group.", QStringLiteral("%1 مجموعة."))
                                          : tr2("%1 groups.", QStringLiteral("%1 مجموعة.")))
                        .arg(m_groups.size()));
}

void Tf_duplicates::showMerges()
{
    // Rebuilt from the database each time, so it also shows merges made or undone elsewhere.
    Merges->clear();
    try {
        for (const MergeRecord& m : activeMerges(*modul->master)) {
            auto* item = new QListWidgetItem(
                tr2("%1: %2 (%3) kept, %4 (%5) merged, by %6", QStringLiteral("%1: أبقي %2 (%3)، ودمج %4 (%5)، بواسطة %6"))
                    .arg(m.at.toString(QStringLiteral("dd/MM/yyyy hh:mm")), m.keptName)
                    .arg(m.kept)
                    .arg(m.mergedName)
                    .arg(m.merged)
                    .arg(m.user),
                Merges);
            // Holds the merge number that BtnUndoClick passes to undoMerge.
            item->setData(Qt::UserRole, m.id);
        }
    } catch (const data::DataError&) {
        // The list stays empty; a merge still works.
    }
}

void Tf_duplicates::selectPatients(const QList<int>& pids)
{
    Groups->clearSelection();
    // Only patient rows are matched; a PID that is listed in several groups is selected in each.
    for (int g = 0; g < Groups->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = Groups->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            if (pids.contains(group->child(c)->data(0, Qt::UserRole).toInt()))
                group->child(c)->setSelected(true);
    }
}

QList<int> Tf_duplicates::selectedPair()
{
    QList<int> pids;
    QTreeWidgetItem* group = nullptr;
    bool oneGroup = true;
    for (QTreeWidgetItem* item : Groups->selectedItems()) {
        // Group rows are skipped, so selecting a group's score row adds nothing to the pair.
        if (!item->parent())
            continue;
        if (group && item->parent() != group)
            oneGroup = false;
        group = item->parent();
        pids << item->data(0, Qt::UserRole).toInt();
    }
    // Exactly two patient rows in one group; three rows, one row, or rows from two groups all give
    // the message and an empty list.
    if (pids.size() != 2 || !oneGroup) {
        message(this, QMessageBox::Information, windowTitle(),
                tr2("Select two patients of one group.", QStringLiteral("اختر مريضين من مجموعة واحدة.")));
        return {};
    }
    // pair[0] is always the lower PID; the callers compare pairs and choose the kept patient by
    // this order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

void Tf_duplicates::BtnNotDuplicatesClick()
{
    const QList<int> pair = selectedPair();
    if (pair.isEmpty())
        return;
    try {
        // The database is written first; the list changes only when that succeeded.
        markNotDuplicates(*modul->master, pair[0], pair[1]);
    } catch (const data::DataError& e) {
        failed(e.message());
        return;
    }
    // The pair leaves the list; the rest of its group stays until the next search.
    for (DuplicateGroup& g : m_groups)
        g.pairs.erase(std::remove_if(g.pairs.begin(), g.pairs.end(),
                                     [&](const DuplicatePair& p) { return p.a == pair[0] && p.b == pair[1]; }),
                      g.pairs.end());
    // A group with no pair left goes; its patients stay listed with their group as long as any
    // pair remains.
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [](const DuplicateGroup& g) { return g.pairs.isEmpty(); }),
                   m_groups.end());
    showGroups();
}

void Tf_duplicates::BtnMergeClick()
{
    const QList<int> pair = selectedPair();
    if (pair.isEmpty())
        return;
    const int kept = pair[0], merged = pair[1];  // the file opened first is kept
    // Falls back to the bare PID when the patient is not in any loaded group.
    const auto nameOf = [this](int pid) {
        for (const DuplicateGroup& g : m_groups)
            for (const PatientKey& p : g.patients)
                if (p.pid == pid)
                    return describePatient(p);
        return QString::number(pid);
    };
    // No is the default button, so Enter alone never merges.
    if (message(this, QMessageBox::Question, windowTitle(),
                tr2("Keep %1 and move everything of %2 to it?", QStringLiteral("إبقاء %1 ونقل كل ما يخص %2 إليه؟"))
                    .arg(nameOf(kept), nameOf(merged)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        mergePatients(*modul->master, kept, merged);
    } catch (const data::DataError& e) {
        failed(tr2("The patients were not merged; nothing was changed.\n",
                   QStringLiteral("لم يتم الدمج، ولم يتغير شيء.\n")) + e.message());
        return;
    }
    // The merged patient leaves every group along with each pair naming it, since it is now hidden
    // from the register.
    for (DuplicateGroup& g : m_groups) {
        g.pairs.erase(std::remove_if(g.pairs.begin(), g.pairs.end(),
                                     [&](const DuplicatePair& p) { return p.a == merged || p.b == merged; }),
                      g.pairs.end());
        g.patients.erase(std::remove_if(g.patients.begin(), g.patients.end(),
                                        [&](const PatientKey& p) { return p.pid == merged; }),
                         g.patients.end());
    }
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [](const DuplicateGroup& g) { return g.pairs.isEmpty(); }),
                   m_groups.end());
    showGroups();
    // The new merge appears at the top of the merge list.
    showMerges();
}

void Tf_duplicates::BtnUndoClick()
{
    QListWidgetItem* item = Merges->currentItem();
    if (!item) {
        message(this, QMessageBox::Information, windowTitle(),
                tr2("Select a merge to undo.", QStringLiteral("اختر عملية دمج للتراجع عنها.")));
        return;
    }
    try {
        // Only the merge list is refreshed; the restored patient reappears in the groups after the
        // next search.
        undoMerge(*modul->master, item->data(Qt::UserRole).toInt());
    } catch (const data::DataError& e) {
        failed(e.message());
        return;
    }
    showMerges();
}

}  // namespace core
