// The report designer as a practice uses it: every property it sets survives a save,
// every shipped template opens, changes and saves without losing anything, bands and
// groups, page setup, the template's own queries, the preview, and the editing tools
// (multi-select, align, clipboard, keys, grid, zoom, undo and redo).

#include "build_paths.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"
#include "reports/p_repmodul.h"
#include "reports/report_designer.h"
#include "reports/report_preview.h"
#include "reports/report_query_panel.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The path is built from the VANDOR_SOURCE_DIR build macro, so tests read the templates in the
// source tree rather than an installed copy.
QString templatesFolder() { return QStringLiteral(VANDOR_SOURCE_DIR "/templates"); }

// Gives each test its own writable copy of a shipped template at a fresh path with the same
// suffix, for example "alldetail.fr3" becomes newPath("alldetail") followed by ".fr3". Saving then
// never touches the source tree.
QString copyOfTemplate(const QString& name)
{
    const QString path = testsupport::newPath(QFileInfo(name).completeBaseName()) + QLatin1Char('.')
                         + QFileInfo(name).suffix();
    QFile::copy(templatesFolder() + QLatin1Char('/') + name, path);
    // The owner gets read and write permission so the designer can save over the copy whatever
    // permissions the source file had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Concatenates the texts of every page in page order, so a comparison covers the whole prepared
// report and not just one page.
QStringList allTexts(const PreparedReport& r)
{
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        out += r.pageTexts(p);
    return out;
}

// Every element of a template file in document order: its name, attributes and text.
struct XmlElement {
    QString name;
    QMap<QString, QString> attributes;
    // Collects the non-whitespace character data that follows the most recently started element,
    // which includes text that comes after a child element has closed.
    QString text;
};

// Produces a flat list in document order with no record of nesting. Only order, names, attributes
// and text take part in the comparison, and whitespace-only runs are skipped so that indentation
// changes do not count.
QVector<XmlElement> elementsOf(const QByteArray& xml)
{
    QVector<XmlElement> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            XmlElement e;
            e.name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e.attributes.insert(a.name().toString(), a.value().toString());
            out.push_back(e);
        } else if (r.isCharacters() && !r.isWhitespace() && !out.isEmpty()) {
            out.last().text += r.text().toString();
        }
    }
    return out;
}

// What the writer leaves out because the reader assumes it.
bool isDefault(const QString& attribute, const QString& value)
{
    // Gives the values an attribute may have in the original file and still be missing from the
    // saved one.
    static const QMap<QString, QString> defaults = {
        {QStringLiteral("direction"), QStringLiteral("auto")}, {QStringLiteral("valign"), QStringLiteral("top")},
        {QStringLiteral("wrap"), QStringLiteral("1")},         {QStringLiteral("bold"), QStringLiteral("0")},
        {QStringLiteral("italic"), QStringLiteral("0")},       {QStringLiteral("stretch"), QStringLiteral("0")},
        {QStringLiteral("font"), QStringLiteral("DejaVu Sans")}, {QStringLiteral("size"), QStringLiteral("10")},
        {QStringLiteral("framewidth"), QStringLiteral("0.3")},
    };
    // A dropped bold="0" counts as kept, while a dropped bold="1" does not. An attribute not in
    // the map looks up an empty string, so it is only accepted as dropped when its value was empty
    // too.
    return value.isEmpty() || defaults.value(attribute) == value;
}

// Numeric text compares by value, so "0.30" matches "0.3" and "5" matches "5.0". Text that is not
// a number must match exactly.
bool sameValue(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return a == b || (okA && okB && x == y);
}

// Whether the saved file still holds everything the original held.
::testing::AssertionResult keepsEverything(const QByteArray& original, const QByteArray& saved)
{
    // Element i of the original is compared with element i of the saved file, so reordered, added
    // or removed elements all fail here.
    const QVector<XmlElement> before = elementsOf(original), after = elementsOf(saved);
    if (before.size() != after.size())
        return ::testing::AssertionFailure() << before.size() << " elements became " << after.size();
    for (int i = 0; i < before.size(); ++i) {
        const XmlElement &b = before[i], &a = after[i];
        if (b.name != a.name || b.text != a.text)
            return ::testing::AssertionFailure() << "element " << i << " <" << b.name.toStdString() << "> "
                                                 << b.text.toStdString() << " became <" << a.name.toStdString()
                                                 << "> " << a.text.toStdString();
        // Only the original's attributes are checked. Attributes that the writer adds are ignored.
        for (auto it = b.attributes.begin(); it != b.attributes.end(); ++it) {
            const bool kept = a.attributes.contains(it.key()) ? sameValue(a.attributes.value(it.key()), it.value())
                                                              : isDefault(it.key(), it.value());
            if (!kept)
                return ::testing::AssertionFailure()
                       << "<" << b.name.toStdString() << "> " << it.key().toStdString() << "=\""
                       << it.value().toStdString() << "\" became \"" << a.attributes.value(it.key()).toStdString()
                       << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which parses to no elements and so fails the
    // element count against a non-empty original.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A mouse event delivered to the layout view as the windowing system would.
void mouse(QGraphicsView* view, QEvent::Type type, const QPointF& scenePos, Qt::KeyboardModifiers mods = {})
{
    // The scene point is converted through the view's transform, so zoom and scrolling are taken
    // into account before the event is built.
    const QPointF local = view->mapFromScene(scenePos);
    const QPointF global = view->viewport()->mapToGlobal(local);
    // A press carries the left button and holds it. A move carries no button of its own but
    // reports the left button held. A release carries the left button and reports nothing held, as
    // a real drag does.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, global, button, held, mods);
    // The event goes to the viewport because QGraphicsView receives its mouse input there.
    QApplication::sendEvent(view->viewport(), &e);
}

void drag(QGraphicsView* view, const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mods = {})
{
    mouse(view, QEvent::MouseButtonPress, from, mods);
    // Four moves at quarter steps, so a drag from (0,0) to (40,20) passes (10,5), (20,10) and
    // (30,15) and lands on (40,20) before the release.
    for (int i = 1; i <= 4; ++i)
        mouse(view, QEvent::MouseMove, from + (to - from) * i / 4.0, mods);
    mouse(view, QEvent::MouseButtonRelease, to, mods);
    QCoreApplication::processEvents();  // the layout is redrawn once the mouse let go
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = {})
{
    // Only a key press is sent, with no release, and the tested reactions happen on the press.
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
}

// The scene rectangle of an object's item.
QRectF itemRect(const Tf_design& d, int band, int object)
{
    // Items of type UserType + 1 are counted in ascending stacking order. The n-th one is mapped
    // to a band and object by walking each band's object count, so with bands holding 2 and 3
    // objects, item 3 becomes band 1, object 1. The result is an empty rectangle when no item
    // matches.
    int seen = 0;
    const QList<QGraphicsItem*> items = d.view()->scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items)
        if (item->type() == QGraphicsItem::UserType + 1) {
            int b = 0, o = 0, n = 0;
            // When seen passes the total number of objects, b ends at the band count and so never
            // matches.
            for (; b < d.layout().bands.size(); ++b) {
                if (seen < n + d.layout().bands[b].objects.size()) {
                    o = seen - n;
                    break;
                }
                n += int(d.layout().bands[b].objects.size());
            }
            if (b == band && o == object)
                return item->sceneBoundingRect();
            ++seen;
        }
    return {};
}

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts on a fresh practice database with the shipped templates as the program
        // folder.
        m_modul = testsupport::startModul(testsupport::freshPracticeDatabase());
        Trepmodul::setProgramFolder(templatesFolder());
        // Dialogs never block. A preview finishes preparing and its report is kept in m_shown. A
        // message box has its text recorded and is answered with m_reply. Any other dialog, a
        // preview included, is accepted.
        core::setModalRunner([this](QDialog& d) {
            if (auto* preview = qobject_cast<Tf_preview*>(&d)) {
                preview->finishPreparing();
                m_shown = preview->prepared();
            }
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                m_messages << box->text();
                return m_reply;
            }
            return int(QDialog::Accepted);
        });
        // The options are refreshed after the update so that queries on MYOPTIONS, such as the
        // "options" query, return this known doctor name.
        exec("UPDATE MYOPTIONS SET DOCTORNAME = 'DR SAMIR HADDAD'");
        m_modul->myoptions->refresh();
    }
    void TearDown() override
    {
        // The runner and the program folder are reset so that later tests do not inherit them.
        core::setModalRunner({});
        Trepmodul::setProgramFolder({});
    }

    void exec(const QString& sql, const QVector<QVariant>& params = {}) { m_modul->master->execute(sql, params); }

    // A small practice: one patient with three consultations, two of them for the flu.
    void seedPractice()
    {
        // Each visit's fee equals its payment. Flu then totals 40+50 = 90 over two visits and
        // Otitis 70 over one, which gives the footers "Paid 90.00 in 2" and "Paid 70.00 in 1".
        exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) VALUES (1, '1001', 'Adam', 'Khoury', 'Adam Khoury')"));
        const struct { int did; QDate day; const char* marad; double pay; } visits[] = {
            {10, QDate(2024, 1, 3), "Flu", 40}, {11, QDate(2024, 1, 9), "Flu", 50}, {12, QDate(2024, 2, 1), "Otitis", 70}};
        for (const auto& v : visits)
            exec(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, FEE, PAY) "
                                "VALUES (?, 1, 'Adam Khoury', ?, ?, ?, ?, ?)"),
                 {v.did, data::wallClock(v.day), data::timeOfDay(QTime(16, 30)), QString::fromLatin1(v.marad),
                  v.pay, v.pay});
        // The patient query is reopened and the visit data refreshed so that reports prepared
        // later see the inserted rows.
        m_modul->qpatients->close();
        m_modul->qpatients->open();
        m_modul->PATIENTSD->refresh();
    }

    std::unique_ptr<core::Tmodul> m_modul;
    QStringList m_messages;
    int m_reply = QMessageBox::Ok;  // the button message boxes are answered with
    // Holds the report that the last preview dialog prepared.
    PreparedReport m_shown;
};

}  // namespace

TEST_F(DesignerTest, EveryPropertyTheDesignerSetsSurvivesSaveAndLoad)
{
    Report report;
    report.layout = ReportTemplate::startingLayout();
    report.fileName = testsupport::newPath(QStringLiteral("props")) + QStringLiteral(".fr3");
    Tf_design d(report);

    PageSetup page;
    page.size = QStringLiteral("Custom");
    page.width = 100;
    page.height = 150.5;
    page.landscape = true;
    page.left = 7.5;
    page.top = 12;
    page.right = 3;
    page.bottom = 4.25;
    // The page is landscape, so widthMm() gives the longer side, the height of 150.5.
    d.setPageSetup(page);
    d.setBandHeight(0, 27);
    d.setBandDataset(2, QStringLiteral("frxpatdet"));
    d.selectBand(2);
    // A group header goes in at the selected band's index. The former band 2, bound to frxpatdet,
    // moves to index 3, and that is where the text object is added.
    d.addBand(BandType::GroupHeader);
    ASSERT_EQ(d.layout().bands[2].type, BandType::GroupHeader);
    d.setBandCondition(2, QStringLiteral("frxpatdet.\"MARAD\""));
    d.addObject(3, ObjectKind::Text, QRectF(3, 1, 50, 6));
    // Mixes Arabic, a field reference and the XML-special characters <, & and >, which must come
    // back unchanged after the save.
    d.setSelectedText(QStringLiteral("الاسم [frxpatdet.\"ALLN\"] < & >"));
    d.setSelectedFont(QStringLiteral("DejaVu Serif"), 12, true, true);
    d.setSelectedAlignment(QStringLiteral("justify"));
    d.setSelectedDirection(QStringLiteral("rtl"));
    d.setSelectedFrame(QStringLiteral("l t"));
    d.setSelectedFormat(QStringLiteral("#,##0.00"));
    d.addObject(0, ObjectKind::Picture, QRectF(100, 2, 30, 20));
    // The picture is still selected, so the PIC field is bound to it.
    d.insertField(QStringLiteral("frxpat"), QStringLiteral("PIC"));
    d.addObject(0, ObjectKind::Line, QRectF(0, 24, 180, 0));
    d.addObject(0, ObjectKind::Rect, QRectF(1, 1, 20, 10));
    d.setSnapToGrid(false);
    // The rectangle, the last object added to band 0, moves down by PointMm, which gives the saved
    // y of 1 + PointMm.
    d.moveSelected(0, Tf_design::PointMm, false);
    // Index -1 adds a new query. The saved template then holds it last, with its two SQL lines.
    ASSERT_TRUE(d.applyQuery(-1, {QStringLiteral("visits"), QStringLiteral("master"),
                                  {QStringLiteral("SELECT COUNT(*) AS N"), QStringLiteral("FROM PATIENTSD")}, {}}));
    ASSERT_TRUE(d.save());

    const ReportTemplate saved = ReportTemplate::load(report.fileName);
    // The whole layout is compared first, and the single checks that follow point to which
    // property a failure concerns.
    EXPECT_EQ(saved, report.layout);
    EXPECT_EQ(saved.page, page);
    EXPECT_DOUBLE_EQ(saved.page.widthMm(), 150.5);
    EXPECT_EQ(saved.bands[0].height, 27);
    EXPECT_EQ(saved.bands[2].condition, QStringLiteral("frxpatdet.\"MARAD\""));
    EXPECT_EQ(saved.bands[0].objects.last().y, 1 + Tf_design::PointMm);
    EXPECT_EQ(saved.queries.last().sql.size(), 2);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesignerTest, EveryShippedTemplateOpensChangesAndSavesWithoutLosingAnything)
{
    const QStringList shipped = QDir(templatesFolder()).entryList(QDir::Files);
    // The number of shipped templates is pinned, so adding or removing one changes this count.
    ASSERT_EQ(shipped.size(), 22);
    for (const QString& name : shipped) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copyOfTemplate(name);
        const QByteArray original = fileBytes(path);
        Report report;
        report.loadFromFile(path);
        const ReportTemplate opened = report.layout;
        ASSERT_FALSE(opened.bands.isEmpty());
        Tf_design d(report);
        const double height = opened.bands[0].height;
        // The taller first band and the Down key on its first object both change the layout and
        // both go on the undo stack.
        d.setBandHeight(0, height + 5);
        if (!opened.bands[0].objects.isEmpty()) {
            d.selectObject(0, 0);
            key(d.view(), Qt::Key_Down);
        }
        ASSERT_TRUE(d.save());
        const ReportTemplate changed = ReportTemplate::load(path);
        EXPECT_EQ(changed, report.layout);
        EXPECT_EQ(changed.bands[0].height, height + 5);
        EXPECT_NE(changed, opened);

        // Undoing every step must restore the opened layout. The raw file is then checked element
        // by element, which allows default attributes to be dropped and numbers to be written
        // differently.
        while (d.canUndo())
            d.undo();
        ASSERT_TRUE(d.save());
        EXPECT_EQ(ReportTemplate::load(path), opened);
        EXPECT_TRUE(keepsEverything(original, fileBytes(path)));
    }
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// The whole change a practice makes: A5, a taller header, a group with its header and
// footer, a field from a new query; previewed from the designer, saved, printed to PDF.
TEST_F(DesignerTest, AnEditedTemplatePrintsItsGroupsQueryFieldAndPaper)
{
    seedPractice();
    const QString path = copyOfTemplate(QStringLiteral("alldetail.fr3"));
    Report report;
    report.loadFromFile(path);
    Tf_design d(report);
    ASSERT_EQ(d.layout().bands[0].type, BandType::Title);
    const double titleHeight = d.layout().bands[0].height;

    PageSetup page = d.layout().page;
    page.size = QStringLiteral("A5");
    page.left = page.right = 8;
    d.setPageSetup(page);
    d.setBandHeight(0, titleHeight + 12);

    const int data = 2;
    // With the data band selected, the group header goes in at index 2 and the data band moves to
    // index 3, so the condition and the "Group" text go to the header.
    ASSERT_EQ(d.layout().bands[data].type, BandType::Data);
    d.selectBand(data);
    d.addBand(BandType::GroupHeader);
    d.setBandCondition(data, QStringLiteral("frxpatdet.\"MARAD\""));
    d.addObject(data, ObjectKind::Text, QRectF(0, 0, 80, 6));
    d.setSelectedText(QStringLiteral("Group [frxpatdet.\"MARAD\"]"));
    d.selectBand(data + 1);
    // A group footer goes in after the selected data band, at data + 2.
    d.addBand(BandType::GroupFooter);
    ASSERT_EQ(d.layout().bands[data + 2].type, BandType::GroupFooter);
    d.addObject(data + 2, ObjectKind::Text, QRectF(0, 0, 80, 6));
    // The SUM is formatted with "0.00" and the COUNT counts the detail rows, which gives "Paid
    // 90.00 in 2" for Flu.
    d.setSelectedText(QStringLiteral("Paid [SUM(frxpatdet.\"PAY\")|0.00] in [COUNT(frxpatdet)]"));

    // A new query through its page; its column shows in the field tree and goes into the title.
    QueryPanel* q = d.queryPanel();
    q->nameEdit()->setText(QStringLiteral("visits"));
    q->sqlEdit()->setPlainText(QStringLiteral("SELECT COUNT(*) AS VISITS\nFROM PATIENTSD"));
    q->addButton()->click();
    // The template starts with one query, so a second one shows that the add succeeded. The error
    // text is printed if it failed.
    ASSERT_EQ(d.layout().queries.size(), 2) << q->errorLabel()->text().toStdString();
    const QList<QTreeWidgetItem*> tops = d.fieldTree()->findItems(QStringLiteral("visits"), Qt::MatchExactly);
    ASSERT_EQ(tops.size(), 1);
    ASSERT_EQ(tops.first()->childCount(), 1);
    d.addObject(0, ObjectKind::Text, QRectF(0, titleHeight + 2, 60, 6));
    // Double-clicking the query's single column writes the field reference into the selected
    // object, the text just added to the title.
    emit d.fieldTree()->itemDoubleClicked(tops.first()->child(0), 0);
    EXPECT_EQ(d.layout().bands[0].objects.last().text, QStringLiteral("[visits.\"VISITS\"]"));
    d.setSelectedText(QStringLiteral("Visits: ") + d.layout().bands[0].objects.last().text);

    // The preview shows the template as it stands, before it is saved.
    d.preview();
    const QStringList texts = allTexts(m_shown);
    EXPECT_TRUE(texts.contains(QStringLiteral("Visits: 3"))) << texts.join(QLatin1Char('|')).toStdString();
    // Keeps only the group headers, group footers and 2024 dates, in order, so each group lists
    // its own visits between its header and its footer.
    const QStringList groups = texts.filter(QRegularExpression(QStringLiteral("^(Group |Paid \\d|\\d\\d/\\d\\d/2024)")));
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Group Flu"), QStringLiteral("03/01/2024"),
                                   QStringLiteral("09/01/2024"), QStringLiteral("Paid 90.00 in 2"),
                                   QStringLiteral("Group Otitis"), QStringLiteral("01/02/2024"),
                                   QStringLiteral("Paid 70.00 in 1")}));
    // The taller title pushes the column header down; the footer sits on the A5 paper.
    ASSERT_GE(m_shown.pageCount(), 1);
    double columnHeaderY = -1, footerY = -1;
    for (const PreparedBand& b : m_shown.pages[0].bands) {
        if (m_shown.layout->bands[b.band].type == BandType::ColumnHeader)
            columnHeaderY = b.y;
        if (m_shown.layout->bands[b.band].type == BandType::PageFooter)
            footerY = b.y;
    }
    // The column header starts right below the title, which is 12 mm taller and sits at the top
    // margin. The footer is placed against the 210 mm A5 height.
    EXPECT_DOUBLE_EQ(columnHeaderY, page.top + titleHeight + 12);
    EXPECT_DOUBLE_EQ(footerY, 210 - page.bottom - 8);
    // 25.4 * 2 dots per inch is two pixels per millimetre, so the 148 × 210 mm page gives 296 ×
    // 420 pixels.
    const QImage img = m_shown.pageImage(0, 25.4 * 2);
    EXPECT_EQ(img.size(), QSize(296, 420));
    EXPECT_TRUE(ReportTemplate::load(path).page.size == QStringLiteral("A4")) << "the preview saved nothing";

    ASSERT_TRUE(d.save());
    Report printed;
    printed.loadFromFile(path);
    // The report prepared from the saved file prints the same texts as the unsaved preview did.
    EXPECT_EQ(allTexts(printed.prepare()), texts);
    // The PDF's paper, upright and turned.
    const auto mediaBox = [](const PreparedReport& r) {
        const QString pdf = testsupport::newPath(QStringLiteral("paper")) + QStringLiteral(".pdf");
        r.exportPdf(pdf);
        const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"))
                                                .match(QString::fromLatin1(fileBytes(pdf)));
        return box.hasMatch() ? QSizeF(box.captured(1).toDouble() * 25.4 / 72, box.captured(2).toDouble() * 25.4 / 72)
                              : QSizeF();
    };
    const QSizeF upright = mediaBox(printed.prepare());
    EXPECT_NEAR(upright.width(), 148, 0.5);
    EXPECT_NEAR(upright.height(), 210, 0.5);
    // Turning the page swaps the media box, which becomes 210 × 148.
    page.landscape = true;
    d.setPageSetup(page);
    ASSERT_TRUE(d.save());
    printed.loadFromFile(path);
    const QSizeF turned = mediaBox(printed.prepare());
    EXPECT_NEAR(turned.width(), 210, 0.5);
    EXPECT_NEAR(turned.height(), 148, 0.5);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesignerTest, AFailingQueryIsReportedAndNeverStoredAsWorking)
{
    const QString path = copyOfTemplate(QStringLiteral("allpatients.fr3"));
    Report report;
    report.loadFromFile(path);
    const ReportTemplate opened = report.layout;
    Tf_design d(report);
    QueryPanel* q = d.queryPanel();
    ASSERT_EQ(q->list()->count(), 1);
    ASSERT_EQ(q->list()->currentItem()->text(), QStringLiteral("options"));
    const QList<QTreeWidgetItem*> options = d.fieldTree()->findItems(QStringLiteral("options"), Qt::MatchExactly);
    ASSERT_EQ(options.size(), 1);
    // The "options" query lists five columns in the field tree.
    EXPECT_EQ(options.first()->childCount(), 5);  // the "options" query's columns

    // A new query with a syntax error is not added.
    q->nameEdit()->setText(QStringLiteral("broken"));
    q->sqlEdit()->setPlainText(QStringLiteral("SELEC DOCTORNAME FROM MYOPTIONS"));
    q->addButton()->click();
    EXPECT_FALSE(q->errorLabel()->text().isEmpty());
    // A failed add leaves the layout exactly as it was opened.
    EXPECT_EQ(report.layout, opened);

    // A working query edited into a failing one keeps its working SQL; the typing stays.
    q->list()->setCurrentRow(0);
    const QString typed = QStringLiteral("SELECT DOCTORNAME, FROM MYOPTIONS");
    q->sqlEdit()->setPlainText(typed);
    // Testing failing SQL shows an error and no rows, and the stored query keeps its working SQL.
    q->testButton()->click();
    EXPECT_FALSE(q->errorLabel()->text().isEmpty());
    EXPECT_EQ(q->rows()->rowCount(), 0);
    EXPECT_EQ(report.layout.queries, opened.queries);
    m_messages.clear();
    // Saving reports the one query whose edited SQL fails and writes its working SQL, while the
    // editor keeps what was typed.
    ASSERT_TRUE(d.save());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().contains(QStringLiteral("options")));
    EXPECT_EQ(ReportTemplate::load(path).queries, opened.queries);
    EXPECT_EQ(q->sqlEdit()->toPlainText(), typed);

    // Mended, it runs, shows its first rows and its new column joins the field tree.
    q->sqlEdit()->setPlainText(QStringLiteral("SELECT DOCTORNAME, DOCTORTEL, DOCTORSPES, ADOCNAME, ADOCSPES,\n"
                                              "DOCTORNAME AS SIGNATURE FROM MYOPTIONS"));
    q->testButton()->click();
    EXPECT_TRUE(q->errorLabel()->text().isEmpty()) << q->errorLabel()->text().toStdString();
    ASSERT_EQ(q->rows()->rowCount(), 1);
    ASSERT_EQ(q->rows()->columnCount(), 6);
    EXPECT_EQ(q->rows()->item(0, 5)->text(), QStringLiteral("DR SAMIR HADDAD"));
    EXPECT_EQ(report.layout.queries[0].sql.size(), 2);
    EXPECT_EQ(d.fieldTree()->findItems(QStringLiteral("options"), Qt::MatchExactly).first()->childCount(), 6);
    m_messages.clear();
    ASSERT_TRUE(d.save());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(ReportTemplate::load(path).queries, report.layout.queries);

    // Renamed and deleted through the page; undo brings it back.
    q->nameEdit()->setText(QStringLiteral("doctor"));
    q->renameButton()->click();
    EXPECT_EQ(report.layout.queries[0].name, QStringLiteral("doctor"));
    q->deleteButton()->click();
    EXPECT_TRUE(report.layout.queries.isEmpty());
    // A single undo restores the deleted query under its new name, so the rename stays in effect.
    d.undo();
    ASSERT_EQ(q->list()->count(), 1);
    EXPECT_EQ(q->list()->item(0)->text(), QStringLiteral("doctor"));
}

TEST_F(DesignerTest, OnlyTheAdministrationRightChangesQueries)
{
    // Taking away the EDARA right disables adding, renaming and deleting queries.
    exec(QStringLiteral("UPDATE USERSID SET EDARA = 'False'"));
    m_modul->USERSID->refresh();
    const QString path = copyOfTemplate(QStringLiteral("allpatients.fr3"));
    Report report;
    report.loadFromFile(path);
    const QVector<ReportQuery> before = report.layout.queries;
    Tf_design d(report);
    QueryPanel* q = d.queryPanel();
    EXPECT_FALSE(q->addButton()->isEnabled());
    EXPECT_FALSE(q->renameButton()->isEnabled());
    EXPECT_FALSE(q->deleteButton()->isEnabled());
    q->sqlEdit()->setPlainText(QStringLiteral("SELECT DOCTORNAME FROM MYOPTIONS"));
    q->testButton()->click();  // trying is allowed, storing is not
    EXPECT_EQ(q->rows()->rowCount(), 1);
    // removeQuery refuses, and the queries stay as they were loaded.
    EXPECT_FALSE(d.removeQuery(0));
    EXPECT_EQ(report.layout.queries, before);
    EXPECT_EQ(m_messages.size(), 2);
}

TEST_F(DesignerTest, ObjectsAreSelectedAlignedCopiedMovedAndEveryStepUndone)
{
    Report report;
    report.layout = ReportTemplate::startingLayout();
    Tf_design d(report);
    d.show();
    const ReportTemplate start = report.layout;
    const int band = 2;  // the data band
    d.setBandHeight(band, 30);
    d.addObject(band, ObjectKind::Text, QRectF(10, 2, 40, 6));
    d.addObject(band, ObjectKind::Text, QRectF(70, 12, 30, 8));
    d.addObject(band, ObjectKind::Text, QRectF(120, 20, 20, 5));

    // Shift+click adds to the selection; a rubber band selects what it encloses.
    d.selectObject(band, 0);
    // Shift-clicking object 1 adds it to the selection, so objects 0 and 1 are selected.
    mouse(d.view(), QEvent::MouseButtonPress, itemRect(d, band, 1).center(), Qt::ShiftModifier);
    mouse(d.view(), QEvent::MouseButtonRelease, itemRect(d, band, 1).center(), Qt::ShiftModifier);
    EXPECT_EQ(d.selection(), (QVector<ObjectRef>{{band, 0}, {band, 1}}));
    // The rubber band covers objects 1 and 2 with a 4-unit margin and replaces the selection,
    // which drops object 0.
    const QRectF all = itemRect(d, band, 1).united(itemRect(d, band, 2)).adjusted(-4, -4, 4, 4);
    drag(d.view(), all.topLeft(), all.bottomRight());
    EXPECT_EQ(d.selection(), (QVector<ObjectRef>{{band, 1}, {band, 2}}));

    // Align and same size follow the first selected object.
    d.alignSelected(AlignEdge::Left);
    d.alignSelected(AlignEdge::Bottom);
    d.sameSizeSelected();
    const auto geometry = [&d, band](int o) {
        const ReportObject& r = d.layout().bands[band].objects[o];
        return QRectF(r.x, r.y, r.width, r.height);
    };
    EXPECT_EQ(geometry(1), QRectF(70, 12, 30, 8));
    EXPECT_EQ(geometry(2), QRectF(70, 15, 30, 8));  // bottom aligned before the size changed
    // Object 0 at (10,2,40,6) now leads. Aligning right puts object 2 at x = 50 − 30 = 20, and
    // aligning top puts it at y = 2.
    d.setSelection({{band, 0}, {band, 2}});
    d.alignSelected(AlignEdge::Right);
    d.alignSelected(AlignEdge::Top);
    EXPECT_EQ(geometry(2), QRectF(20, 2, 30, 8));

    // Dragging one of the selected objects moves both, in one step.
    const int before = int(report.layout.bands[band].objects.size());
    const QPointF grip = itemRect(d, band, 0).center();
    // The distance is 5 mm by 3 mm in scene units, so object 0 goes from (10,2) to (15,5) and
    // object 2 from (20,2) to (25,5).
    drag(d.view(), grip, grip + QPointF(5 * Tf_design::Scale, 3 * Tf_design::Scale));
    EXPECT_EQ(geometry(0), QRectF(15, 5, 40, 6));
    EXPECT_EQ(geometry(2), QRectF(25, 5, 30, 8));

    // Keys: a grid step, with Ctrl one point; snapping off keeps odd places.
    d.view()->setFocus();
    // A grid step is 1 mm here, so x goes from 15 to 16, and Ctrl with Down moves the object by
    // PointMm.
    key(d.view(), Qt::Key_Right);
    EXPECT_EQ(geometry(0).x(), 16);
    key(d.view(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(geometry(0).y(), 5 + Tf_design::PointMm);
    d.setSnapToGrid(false);
    // With snapping off, 16 + 0.3 stays at 16.3. With snapping on, 16.3 + 0.3 = 16.6 snaps to 17.
    d.moveSelected(0.3, 0);
    EXPECT_DOUBLE_EQ(geometry(0).x(), 16.3);
    d.setSnapToGrid(true);
    d.moveSelected(0.3, 0);
    EXPECT_DOUBLE_EQ(geometry(0).x(), 17);

    // The lower edge of a band drags its height; typing it works as well.
    // Below the captions (5 mm) and gaps (2 mm) of the title (20 mm), the page header (8 mm)
    // and the data band's own caption.
    const double edgeY = (5.0 + 20 + 2 + 5 + 8 + 2 + 5 + 30) * Tf_design::Scale;
    drag(d.view(), QPointF(300, edgeY), QPointF(300, edgeY + 6 * Tf_design::Scale));
    EXPECT_EQ(d.layout().bands[band].height, 36);

    // Copy and paste within the template and into another one; cut takes them away.
    key(d.view(), Qt::Key_C, Qt::ControlModifier);
    d.selectBand(0);
    key(d.view(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(d.layout().bands[0].objects.size(), 3);
    EXPECT_EQ(d.layout().bands[0].objects[1], d.layout().bands[band].objects[0]);
    EXPECT_EQ(d.selection(), (QVector<ObjectRef>{{0, 1}, {0, 2}}));
    Report other;
    other.layout = ReportTemplate::startingLayout();
    // A second designer pastes the same clipboard into its band 3, which already holds one object.
    Tf_design second(other);
    second.selectBand(3);
    second.paste();
    ASSERT_EQ(other.layout.bands[3].objects.size(), 3);
    EXPECT_EQ(other.layout.bands[3].objects[2], d.layout().bands[band].objects[2]);
    d.setSelection({{band, 1}});
    // Cutting removes one object and pasting it back restores the count.
    d.cutSelected();
    EXPECT_EQ(int(d.layout().bands[band].objects.size()), before - 1);
    d.selectBand(band);
    d.paste();
    EXPECT_EQ(int(d.layout().bands[band].objects.size()), before);

    // Zoom scales the view, not the layout.
    const ReportTemplate done = report.layout;
    // Zoom changes only the view transform and leaves the layout as it was.
    d.setZoom(2);
    EXPECT_DOUBLE_EQ(d.view()->transform().m11(), 2);
    EXPECT_EQ(report.layout, done);

    // Undo takes back every step, redo does them again.
    while (d.canUndo())
        d.undo();
    EXPECT_EQ(report.layout, start);
    while (d.canRedo())
        d.redo();
    EXPECT_EQ(report.layout, done);
    // Ctrl+Z undoes one step and Ctrl+Y redoes it.
    key(d.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(report.layout, done);
    key(d.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(report.layout, done);
}

TEST_F(DesignerTest, ClosingWithUnsavedChangesAsksToSaveThem)
{
    const QString path = copyOfTemplate(QStringLiteral("Receipt.fr3"));
    Report report;
    report.loadFromFile(path);
    {
        Tf_design d(report);
        d.show();
        // Closing with nothing changed shows no message box and closes the designer.
        d.reject();  // nothing changed: nothing asked
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(m_messages.isEmpty());
    }
    Tf_design d(report);
    d.show();
    d.setBandHeight(0, report.layout.bands[0].height + 4);
    // A Cancel reply keeps the designer open. A Save reply writes the file and then closes it.
    m_reply = QMessageBox::Cancel;
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(m_messages.size(), 1);
    m_reply = QMessageBox::Save;
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ReportTemplate::load(path), report.layout);
}
