// The report designer's layout: the bands and objects drawn on the scene, and the editing
// done on them (selection, moving and sizing, alignment, the clipboard, the properties).
#include "reports/report_designer.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/foundation/program_files.h"
#include "core/data_module/rights.h"
#include "data/data_error.h"
#include "data/query.h"
#include "reports/p_repmodul.h"
#include "reports/report_engine.h"
#include "reports/report_layout_fit.h"
#include "reports/report_query_panel.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWheelEvent>

namespace reports {

namespace {

// The caption strip sits above each band's white area, and bandTop and rebuild both count it.
// Example: caption 5 mm, band 0 of height 10 mm plus the 2 mm gap puts band 1 at 5 + 10 + 2 = 17
// mm.
constexpr double kCaption = 5.0;  // millimetres of the band's caption strip
// The clipboard format that copySelected writes and paste looks for; paste ignores any other
// clipboard content.
const QString kObjectsMime = QStringLiteral("application/x-vandor-report-objects");

// These custom item types let the scene loops and the event filter tell objects and band edges
// apart from the captions, band rectangles and text items, which keep the stock types.
enum ItemType { ObjectItemType = QGraphicsItem::UserType + 1, BandEdgeItemType };

// An object on the layout: moved by dragging (with every other selected object),
// resized by dragging its lower right corner; Shift+click adds it to the selection.
class ObjectItem : public QGraphicsRectItem {
public:
    // rect is in scene pixels. band is the scene rectangle of the band's white area, kept so
    // geometryMm can turn the item's place back into millimetres from the band's corner.
    ObjectItem(Tf_design* designer, ObjectRef ref, const QRectF& rect, const QRectF& band)
        : QGraphicsRectItem(rect), m_designer(designer), m_ref(ref), m_bandArea(band)
    {
        setFlags(ItemIsSelectable | ItemIsMovable);
        setPen(QPen(Qt::darkBlue, 0, Qt::DashLine));
        setBrush(QColor(220, 230, 255, 90));
    }
    int type() const override { return ObjectItemType; }
    ObjectRef ref() const { return m_ref; }
    // The object's place in millimetres from its band's corner, as the item now stands.
    QRectF geometryMm() const
    {
        // Dragging changes pos() while rect() stays where it was built, so their sum is the
        // current scene rectangle. Example: Scale 3, band area top 51, rect (30,60,120,18) moved
        // by (9,0) gives x 13, y 3, width 40, height 6.
        const QRectF r = rect().translated(pos());
        return QRectF((r.left() - m_bandArea.left()) / Tf_design::Scale, (r.top() - m_bandArea.top()) / Tf_design::Scale,
                      r.width() / Tf_design::Scale, r.height() / Tf_design::Scale);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Shift settles the selection at press time. The rest of the gesture then does nothing, so
        // a shift-click never moves items or reports geometry.
        m_toggling = e->modifiers() & Qt::ShiftModifier;
        if (m_toggling) {
            m_designer->selectObject(m_ref.band, m_ref.object, true);
            e->accept();
            return;
        }
        const QRectF r = rect();
        // A press within 8 pixels (Manhattan distance, item coordinates) of the lower right corner
        // starts a resize instead of a move.
        m_resizing = (r.bottomRight() - e->pos()).manhattanLength() < 8;
        // Pressing an unselected item makes it the only selection before the stock drag begins.
        // Pressing one that is already selected keeps the group, so all of it moves together.
        if (!isSelected() || m_resizing)
            m_designer->selectObject(m_ref.band, m_ref.object);
        // Resizing skips the stock press handler, so the scene does not also start moving the
        // item.
        if (m_resizing) {
            e->accept();
            return;
        }
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_resizing) {
            QRectF r = rect();
            // The corner follows the mouse but stays at least 3 pixels right of and below the
            // top-left corner, so the rectangle cannot turn inside out. Only this item's pixel
            // rect changes until release.
            r.setBottomRight(QPointF(qMax(r.left() + 3, e->pos().x()), qMax(r.top() + 3, e->pos().y())));
            setRect(r);
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_toggling) {  // the selection was settled on the press
            e->accept();
            return;
        }
        QGraphicsRectItem::mouseReleaseEvent(e);
        // This item and every selected item report their geometry, whether they moved or not.
        // objectsGeometryChanged drops the unchanged ones, so a plain click records no step.
        QVector<QPair<ObjectRef, QRectF>> changes;
        for (QGraphicsItem* item : scene()->items())
            if (item->type() == ObjectItemType && (item == this || item->isSelected())) {
                auto* o = static_cast<ObjectItem*>(item);
                changes.push_back({o->ref(), o->geometryMm()});
            }
        // The items still exist during this call; the designer defers its rebuild so this item is
        // not deleted inside its own handler.
        m_designer->objectsGeometryChanged(changes);
    }

private:
    Tf_design* m_designer;
    ObjectRef m_ref;
    QRectF m_bandArea;
    // Set on press when near the corner; it decides whether the move events resize the item or
    // drag it.
    bool m_resizing = false;
    bool m_toggling = false;
};

// The lower edge of a band: dragged up or down, it sets the band's height.
class BandEdgeItem : public QGraphicsRectItem {
public:
    // height is the band's height in millimetres when the scene was built. rect is a 4 pixel strip
    // straddling the band's lower border.
    BandEdgeItem(Tf_design* designer, int band, double height, const QRectF& rect)
        : QGraphicsRectItem(rect), m_designer(designer), m_band(band), m_height(height)
    {
        setFlags(ItemIsMovable);
        setCursor(Qt::SizeVerCursor);
        setPen(Qt::NoPen);
        setBrush(QColor(120, 120, 120, 60));
        // Drawn above the band area and its objects, so the edge can be grabbed even where an
        // object reaches the bottom.
        setZValue(1);
    }
    int type() const override { return BandEdgeItemType; }

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The offset is measured from where the button went down, not from the last move. The item
        // is placed directly rather than through the stock move, so it travels only vertically.
        const double dy = e->scenePos().y() - e->buttonDownScenePos(Qt::LeftButton).y();
        // The edge cannot rise above the band's top, because -height*Scale pixels means a height
        // of zero. Example: a 10 mm band at Scale 3 lets the edge go up 30 pixels at most.
        setPos(0, qMax(-m_height * Tf_design::Scale, dy));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        // Converts pixels back to millimetres and adds them to the old height. Example: a 10 mm
        // band dragged down 12 pixels becomes 14 mm; setBandHeight then snaps it and clamps it at
        // zero.
        const double height = m_height + pos().y() / Tf_design::Scale;
        // Plain copies are taken because rebuild clears the scene and deletes this item before the
        // queued call runs.
        Tf_design* designer = m_designer;
        const int band = m_band;
        // The scene is rebuilt once the mouse has let go of the item.
        QMetaObject::invokeMethod(designer, [designer, band, height] { designer->setBandHeight(band, height); },
                                  Qt::QueuedConnection);
    }

private:
    Tf_design* m_designer;
    int m_band;
    double m_height;
};

}  // namespace

// Sums the caption, the height and a 2 mm gap for each band before the given one. bandTop(b + 1)
// is therefore band b's lower limit in the hit tests, and bandTop(count) is the end of the layout.
// Example: heights 10 and 7 give 0, 17 and 31.
double Tf_design::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kCaption + m_report.layout.bands[i].height + 2;
    return y;
}

// Deletes every scene item and draws the layout afresh from m_report.layout, so no item pointer
// survives a call. The selection lives on in m_selection, m_band and m_object.
void Tf_design::rebuild()
{
    // m_updating stays raised while the items are created and selected here, marking these changes
    // as made by the code.
    m_updating = true;
    m_scene->clear();
    const ReportTemplate& t = m_report.layout;
    const double width = t.page.widthMm() - t.page.left - t.page.right;
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band& band = t.bands[b];
        const double top = bandTop(b);
        // The selected band's caption strip is drawn in a warmer colour than the others.
        m_scene->addRect(0, top * Scale, width * Scale, kCaption * Scale, QPen(Qt::NoPen),
                         b == m_band ? QColor(250, 220, 150) : QColor(230, 230, 230));
        QString caption = bandTypeName(band.type);
        if (!band.dataset.isEmpty())
            caption += QStringLiteral(": ") + band.dataset;
        if (!band.condition.isEmpty())
            caption += QStringLiteral(": ") + band.condition;
        m_scene->addSimpleText(caption)->setPos(2, top * Scale);
        const QRectF area(0, (top + kCaption) * Scale, width * Scale, band.height * Scale);
        m_scene->addRect(area, QPen(Qt::gray, 0), QBrush(Qt::white));
        // The edge item straddles the band's lower border, 2 pixels above it and 2 below.
        m_scene->addItem(new BandEdgeItem(this, b, band.height, QRectF(0, area.bottom() - 2, area.width(), 4)));
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject& obj = band.objects[o];
            // Objects are drawn at least 2 pixels wide and high, so zero-height lines and tiny
            // objects can still be seen and grabbed.
            const QRectF r(area.left() + obj.x * Scale, area.top() + obj.y * Scale, qMax(2.0, obj.width * Scale),
                           qMax(2.0, obj.height * Scale));
            auto* item = new ObjectItem(this, {b, o}, r, area);
            // Objects that outsidePage reports are marked in red but can still be edited like any
            // other.
            if (outsidePage(obj, t.page)) {
                item->setPen(QPen(Qt::red, 0, Qt::SolidLine));
                item->setBrush(QColor(255, 120, 120, 110));
                item->setToolTip(core::Tr::tr("Outside the page"));
            }
            m_scene->addItem(item);
            if (obj.kind == ObjectKind::Text) {
                // Shows only the first 60 characters. As a child of the object item, the text
                // moves with it, and the event filter treats a click on it as a click on the
                // parent.
                auto* text = new QGraphicsSimpleTextItem(obj.text.left(60), item);
                text->setPos(r.topLeft());
            }
            // Clearing the scene lost the selection flags, so they are restored from m_selection.
            item->setSelected(m_selection.contains(ObjectRef{b, o}));
        }
    }
    m_updating = false;
    if (anyOutsidePage(t))
        say(QStringLiteral("بعض العناصر (بالأحمر) خارج الصفحة"), QStringLiteral("Some objects (in red) are outside the page"));
    showProperties();
}

// Reads the scene's selection, for example after a rubber-band drag. It keeps the first-selected
// object first, because alignSelected and sameSizeSelected use that entry as their anchor.
void Tf_design::syncSelectionFromScene()
{
    QVector<ObjectRef> now;
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (item->type() == ObjectItemType)
            now.push_back(static_cast<ObjectItem*>(item)->ref());
    // The first selected keeps its place; newly selected ones follow in layout order.
    QVector<ObjectRef> kept;
    for (const ObjectRef& r : std::as_const(m_selection))
        if (now.contains(r))
            kept.push_back(r);
    // Newly selected objects are sorted by band, then by index, and appended. Example: old (1,2);
    // the scene selects (0,3), (1,2) and (0,1); the result is (1,2), (0,1), (0,3).
    std::sort(now.begin(), now.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a.band != b.band ? a.band < b.band : a.object < b.object;
    });
    for (const ObjectRef& r : std::as_const(now))
        if (!kept.contains(r))
            kept.push_back(r);
    m_selection = kept;
    // The current object stays current while it is still selected; otherwise the last entry
    // becomes current. An empty selection keeps the band but clears the object.
    if (!m_selection.isEmpty() && !m_selection.contains(ObjectRef{m_band, m_object})) {
        m_band = m_selection.last().band;
        m_object = m_selection.last().object;
    } else if (m_selection.isEmpty()) {
        m_object = -1;
    }
    showProperties();
}

// Loads every side editor from the model with m_updating raised. commitEditors and setSelectedText
// check that flag to tell loading apart from typing.
void Tf_design::showProperties()
{
    m_updating = true;
    const ReportObject* o = selected();
    // m_band may be -1 or out of range after a removal, so it is checked before use.
    const bool haveBand = m_band >= 0 && m_band < m_report.layout.bands.size();
    const Band* band = haveBand ? &m_report.layout.bands[m_band] : nullptr;
    m_bandHeight->setEnabled(band);
    m_bandHeight->setValue(band ? band->height : 0);
    m_bandDataset->setText(band ? band->dataset : QString());
    m_bandCondition->setText(band ? band->condition : QString());
    // Only group headers carry a condition, so the field is disabled for other bands.
    m_bandCondition->setEnabled(band && band->type == BandType::GroupHeader);
    const PageSetup& p = m_report.layout.page;
    m_paper->setCurrentText(p.size);
    // Only a paper named Custom, in any letter case, has editable width and height. Named sizes
    // show their own dimensions, swapped when landscape; A4 landscape shows heightMm() as the
    // width.
    const bool custom = p.size.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
    m_paperWidth->setValue(custom ? p.width : (p.landscape ? p.heightMm() : p.widthMm()));
    m_paperHeight->setValue(custom ? p.height : (p.landscape ? p.widthMm() : p.heightMm()));
    m_paperWidth->setEnabled(custom);
    m_paperHeight->setEnabled(custom);
    m_orientation->setCurrentIndex(p.landscape ? 1 : 0);
    m_margins[0]->setValue(p.left);
    m_margins[1]->setValue(p.top);
    m_margins[2]->setValue(p.right);
    m_margins[3]->setValue(p.bottom);
    m_text->setPlainText(o ? o->text : QString());
    // With no object selected, the font, alignment and similar editors keep what they last showed;
    // only the text is cleared.
    if (o) {
        m_font->setCurrentFont(QFont(o->fontFamily));
        m_size->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_italic->setChecked(o->italic);
        m_align->setCurrentText(o->align);
        m_direction->setCurrentText(o->direction);
        m_frame->setText(o->frame);
        m_format->setText(o->format);
        m_stretch->setChecked(o->stretch);
    }
    m_stretch->setEnabled(o && o->kind == ObjectKind::Text);
    m_updating = false;
}

void Tf_design::fillFieldList()
{
    m_fields->clear();
    DataViews views = m_report.views();
    for (const QString& name : views.names()) {
        const DataView v = views.view(name);
        // A view without a dataset is still listed, with no fields.
        m_fields->addDataset(name, v.dataset ? v.dataset->fieldDefs() : QVector<data::FieldDef>());
    }
    // The template's own queries, run to learn their columns (each may read the ones
    // before it through its parameters).
    std::vector<std::unique_ptr<data::Query>> opened;
    // Queries open in template order, and each joins views as soon as it opens. opened keeps them
    // alive until the loop ends, since views only receives raw pointers.
    for (const ReportQuery& q : m_report.layout.queries) {
        QString error;
        try {
            opened.push_back(openTemplateQuery(q, views));
            views.insert(q.name, opened.back().get());
            m_fields->addDataset(q.name, opened.back()->fieldDefs());
            continue;
        } catch (const data::DataError& e) {
            error = e.message();
        } catch (const ReportError& e) {
            error = e.message();
        }
        // A failing query is still listed by name, with its error message as the only child. Later
        // queries then open without it.
        new QTreeWidgetItem(m_fields->addDataset(q.name, {}), {error});
    }
}

void Tf_design::addBand(BandType type)
{
    remember();
    Band b;
    b.type = type;
    // New data bands start 7 mm high; all other types start 10 mm high.
    b.height = type == BandType::Data ? 7 : 10;
    auto& bands = m_report.layout.bands;
    // Bands keep the order they print in; a group header goes just before the selected
    // data band and a group footer just after it.
    int at = int(bands.size());
    const bool onData = m_band >= 0 && m_band < bands.size() && bands[m_band].type == BandType::Data;
    if (onData && type == BandType::GroupHeader) {
        at = m_band;
    } else if (onData && type == BandType::GroupFooter) {
        at = m_band + 1;
    } else {
        // Otherwise the band goes before the first band whose type has a larger BandType value, or
        // at the end when there is none.
        for (int i = 0; i < bands.size(); ++i)
            if (int(bands[i].type) > int(type)) {
                at = i;
                break;
            }
    }
    bands.insert(at, b);
    m_band = at;
    m_object = -1;
    m_selection.clear();
    rebuild();
}

// An out-of-range index is ignored and records no step. The band's objects go with it, and the
// selection is cleared because the later bands' indices shift.
void Tf_design::removeBand(int band)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    remember();
    m_report.layout.bands.removeAt(band);
    m_band = -1;
    m_object = -1;
    m_selection.clear();
    rebuild();
}

void Tf_design::selectBand(int band)
{
    // Any out-of-range index clears the band selection; the object selection is always cleared.
    m_band = band >= 0 && band < m_report.layout.bands.size() ? band : -1;
    m_object = -1;
    m_selection.clear();
    rebuild();
}

void Tf_design::setBandHeight(int band, double height)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    // Snapped to the grid when snapping is on, and never negative.
    height = qMax(0.0, snapped(height));
    if (m_report.layout.bands[band].height == height) {
        rebuild();  // a drag that ended where it began puts the edge back
        return;
    }
    remember();
    m_report.layout.bands[band].height = height;
    // The resized band becomes the selected band.
    m_band = band;
    rebuild();
}

void Tf_design::setBandCondition(int band, const QString& condition)
{
    // Both sides are trimmed before comparing, so changing only whitespace records no step.
    if (band < 0 || band >= m_report.layout.bands.size() || m_report.layout.bands[band].condition == condition.trimmed())
        return;
    remember();
    m_report.layout.bands[band].condition = condition.trimmed();
    rebuild();
}

void Tf_design::setBandDataset(int band, const QString& dataset)
{
    if (band < 0 || band >= m_report.layout.bands.size() || m_report.layout.bands[band].dataset == dataset.trimmed())
        return;
    remember();
    m_report.layout.bands[band].dataset = dataset.trimmed();
    rebuild();
}

void Tf_design::setPageSetup(const PageSetup& page, bool scaleObjects)
{
    // An identical page setup does nothing. The old printable width is read before the page is
    // replaced, so scaleToWidth gets both widths.
    if (m_report.layout.page == page)
        return;
    remember();
    const double from = printableWidth(m_report.layout.page);
    m_report.layout.page = page;
    if (scaleObjects)
        scaleToWidth(m_report.layout, from, printableWidth(page));
    rebuild();
}

bool Tf_design::askToScale(double fromWidth, double toWidth)
{
    // Returns false without asking when no band has objects. Otherwise it asks in the user's
    // language, with Yes as the default button.
    bool any = false;
    for (const Band& b : m_report.layout.bands)
        any = any || !b.objects.isEmpty();
    if (!any)
        return false;
    const QString from = QString::number(fromWidth, 'f', 1), to = QString::number(toWidth, 'f', 1);
    return core::message(this, QMessageBox::Question, windowTitle(),
                         core::isEnglishUser()
                             ? QStringLiteral("The printable width changes from %1 mm to %2 mm. Scale and move the "
                                              "objects to the new width, keeping their order and alignment?")
                                   .arg(from, to)
                             : QStringLiteral("يتغير عرض الطباعة من %1 مم إلى %2 مم. هل تريد تحجيم العناصر ونقلها "
                                              "إلى العرض الجديد مع الحفاظ على ترتيبها ومحاذاتها؟")
                                   .arg(from, to),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void Tf_design::addObject(int band, ObjectKind kind, const QRectF& g)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    remember();
    ReportObject o;
    o.kind = kind;
    o.x = snapped(g.x());
    o.y = snapped(g.y());
    o.width = snapped(g.width());
    o.height = snapped(g.height());
    // New text objects start with the text "Text". insertField treats that text as a placeholder
    // and replaces it.
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("Text");
    m_report.layout.bands[band].objects.push_back(o);
    m_band = band;
    // The new object is last on its band and becomes the only selection.
    m_object = int(m_report.layout.bands[band].objects.size()) - 1;
    m_selection = {{m_band, m_object}};
    rebuild();
}

void Tf_design::addObjectInFreeSpace(int band, ObjectKind kind)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    // Lines are 60 mm wide and 0 mm high; other objects are 40 by 6 mm.
    const double w = kind == ObjectKind::Line ? 60 : 40, h = kind == ObjectKind::Line ? 0 : 6;
    const Band& b = m_report.layout.bands[band];
    const QPointF at = freePlace(b, w, h, printableWidth(m_report.layout.page));
    // The band must reach at least 1 mm below the object's top, even for a zero-height line, and
    // grows to the next whole millimetre. Example: free place at y 8.5 for a 6 mm box needs 14.5,
    // so a 10 mm band becomes 15 mm.
    const double needed = at.y() + qMax(h, 1.0);
    remember();
    if (needed > b.height)
        m_report.layout.bands[band].height = std::ceil(needed);
    addObject(band, kind, QRectF(at, QSizeF(w, h)));
    // One step: the band grows with the object it makes room for.
    m_history.removeLast();
}

bool Tf_design::dropField(const QPointF& scenePos, const DraggedField& field)
{
    // Spans include the caption and the gap, so a drop on a caption lands at the top of that band.
    const double y = scenePos.y() / Scale;
    for (int b = 0; b < m_report.layout.bands.size(); ++b) {
        if (y < bandTop(b) || y >= bandTop(b + 1))
            continue;
        // A 40 by 6 mm box at the drop point, measured from the band's white area. A drop on the
        // caption gives a negative y, which is clamped to 0.
        QRectF g(qMax(0.0, scenePos.x() / Scale), qMax(0.0, y - bandTop(b) - kCaption), 40, 6);
        // Kept on the page and on the band it was dropped on.
        g.moveLeft(qMax(0.0, qMin(g.left(), printableWidth(m_report.layout.page) - g.width())));
        // On a band lower than 6 mm the bound is negative, and the outer qMax puts the object at
        // top 0.
        g.moveTop(qMax(0.0, qMin(g.top(), m_report.layout.bands[b].height - g.height())));
        addObject(b, ObjectKind::Text, g);
        // addObject selected the new object, so selected() returns it. Example: dataset Orders,
        // field Total gives [Orders."Total"]; the second rebuild shows that text.
        ReportObject* o = selected();
        o->text = QStringLiteral("[%1.\"%2\"]").arg(field.dataset, field.field);
        o->stretch = field.memo;
        rebuild();
        return true;
    }
    return false;
}

void Tf_design::selectObject(int band, int object, bool extend)
{
    const ObjectRef ref{band, object};
    // A ref that names no object is ignored. Without extend, the object becomes the only
    // selection; with extend it is toggled.
    if (!objectAt(ref))
        return;
    if (!extend) {
        m_selection = {ref};
    } else if (m_selection.contains(ref)) {
        m_selection.removeAll(ref);
    } else {
        m_selection.push_back(ref);
    }
    // The clicked object becomes current if it stayed selected. When it was toggled out, the last
    // one left becomes current.
    if (m_selection.contains(ref)) {
        m_band = band;
        m_object = object;
    } else if (!m_selection.isEmpty()) {
        m_band = m_selection.last().band;
        m_object = m_selection.last().object;
    } else {
        m_object = -1;
    }
    // The scene stays as it is (the mouse may be pressing one of its items).
    m_updating = true;
    for (QGraphicsItem* item : m_scene->items())
        if (item->type() == ObjectItemType)
            item->setSelected(m_selection.contains(static_cast<ObjectItem*>(item)->ref()));
    m_updating = false;
    showProperties();
}

void Tf_design::setSelection(const QVector<ObjectRef>& objects)
{
    // Invalid and repeated refs are dropped. The rest keep their order, so the first one stays the
    // anchor.
    m_selection.clear();
    for (const ObjectRef& r : objects)
        if (objectAt(r) && !m_selection.contains(r))
            m_selection.push_back(r);
    if (!m_selection.isEmpty()) {
        m_band = m_selection.last().band;
        m_object = m_selection.last().object;
    } else {
        m_object = -1;
    }
    rebuild();
}

void Tf_design::objectGeometryChanged(int band, int object, const QRectF& geometry)
{
    objectsGeometryChanged({{ObjectRef{band, object}, geometry}});
}

void Tf_design::objectsGeometryChanged(const QVector<QPair<ObjectRef, QRectF>>& changes)
{
    QVector<QPair<ObjectRef, ReportObject>> after;
    // Positions are clamped at 0, and widths and heights at 1 mm. A line keeps its stored height
    // whatever the item shows.
    for (const auto& [ref, g] : changes) {
        const ReportObject* o = objectAt(ref);
        if (!o)
            continue;
        ReportObject a = *o;
        a.x = qMax(0.0, snapped(g.x()));
        a.y = qMax(0.0, snapped(g.y()));
        a.width = qMax(1.0, snapped(g.width()));
        a.height = o->kind == ObjectKind::Line ? o->height : qMax(1.0, snapped(g.height()));
        // Changes that leave an object as it was are dropped. If none remain, no step is recorded,
        // but the scene is still rebuilt so dragged items return to their stored places.
        if (!(a == *o))
            after.push_back({ref, a});
    }
    if (!after.isEmpty()) {
        // All the changes share one undo step, recorded before any object is written.
        remember();
        for (const auto& [ref, a] : after)
            *objectAt(ref) = a;
    }
    // The scene is rebuilt once the mouse has let go of the items.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void Tf_design::moveSelected(double dx, double dy, bool toGrid)
{
    if (m_selection.isEmpty())
        return;
    remember();
    for (const ObjectRef& r : std::as_const(m_selection)) {
        ReportObject* o = objectAt(r);
        // With toGrid false (Ctrl+arrow) the offset is applied exactly. Objects never go left of
        // or above 0; x 0.5 moved by -1 gives 0.
        o->x = qMax(0.0, toGrid ? snapped(o->x + dx) : o->x + dx);
        o->y = qMax(0.0, toGrid ? snapped(o->y + dy) : o->y + dy);
    }
    rebuild();
}

void Tf_design::resizeSelected(double width, double height)
{
    if (m_selection.isEmpty())
        return;
    remember();
    for (const ObjectRef& r : std::as_const(m_selection)) {
        ReportObject* o = objectAt(r);
        // Every selected object gets the same size: width at least 1 mm, height possibly 0.
        o->width = qMax(1.0, snapped(width));
        o->height = qMax(0.0, snapped(height));
    }
    rebuild();
}

void Tf_design::deleteSelected()
{
    if (m_selection.isEmpty())
        return;
    remember();
    QVector<ObjectRef> doomed = m_selection;
    // Deleting from the highest band and index down keeps the indices still to be removed valid.
    // Example: for (0,1) and (0,3), 3 goes first.
    std::sort(doomed.begin(), doomed.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a.band != b.band ? a.band > b.band : a.object > b.object;
    });
    for (const ObjectRef& r : doomed)
        m_report.layout.bands[r.band].objects.removeAt(r.object);
    m_selection.clear();
    m_object = -1;
    rebuild();
}

void Tf_design::alignSelected(AlignEdge edge)
{
    // Needs two or more selected objects; the first one is the anchor and stays where it is.
    if (m_selection.size() < 2)
        return;
    // The anchor is copied because it is in the selection too and gets written. Example for Right:
    // anchor x 10, width 40, and an object 20 wide gets x 30.
    const ReportObject anchor = *objectAt(m_selection.first());
    remember();
    for (const ObjectRef& r : std::as_const(m_selection)) {
        ReportObject* o = objectAt(r);
        switch (edge) {
        case AlignEdge::Left: o->x = anchor.x; break;
        case AlignEdge::Right: o->x = anchor.x + anchor.width - o->width; break;
        case AlignEdge::Top: o->y = anchor.y; break;
        case AlignEdge::Bottom: o->y = anchor.y + anchor.height - o->height; break;
        }
        // Clamping at 0 can leave a pushed object out of line with the anchor.
        o->x = qMax(0.0, o->x);
        o->y = qMax(0.0, o->y);
    }
    rebuild();
}

void Tf_design::sameSizeSelected()
{
    if (m_selection.size() < 2)
        return;
    // The first selected object's size, copied before the loop, goes to every other selected
    // object.
    const ReportObject anchor = *objectAt(m_selection.first());
    remember();
    for (const ObjectRef& r : std::as_const(m_selection)) {
        objectAt(r)->width = anchor.width;
        objectAt(r)->height = anchor.height;
    }
    rebuild();
}

void Tf_design::copySelected()
{
    if (m_selection.isEmpty())
        return;
    // The objects travel as a template of one band, so every property goes with them.
    ReportTemplate clip;
    Band band;
    // The clip band takes the first object's band type. Objects from several bands are gathered
    // into this one band.
    band.type = m_report.layout.bands[m_selection.first().band].type;
    for (const ObjectRef& r : std::as_const(m_selection))
        band.objects.push_back(*objectAt(r));
    clip.bands.push_back(band);
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    mime->setData(kObjectsMime, clip.toXml());
    QApplication::clipboard()->setMimeData(mime);
}

void Tf_design::cutSelected()
{
    copySelected();
    // The delete records the undo step; the copy records none.
    deleteSelected();
}

void Tf_design::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Other clipboard content, or content that fails to parse, is silently ignored.
    if (!mime || !mime->hasFormat(kObjectsMime))
        return;
    ReportTemplate clip;
    try {
        clip = ReportTemplate::fromXml(mime->data(kObjectsMime));
    } catch (const ReportError&) {
        return;
    }
    if (clip.bands.isEmpty() || clip.bands.first().objects.isEmpty() || m_report.layout.bands.isEmpty())
        return;
    // The objects go to the selected band, or to band 0 when no band is selected.
    int target = m_band;
    if (target < 0 || target >= m_report.layout.bands.size())
        target = 0;
    QVector<ReportObject> objects = clip.bands.first().objects;
    // Pasted over their originals they are set off by a grid step, so both show.
    Band& band = m_report.layout.bands[target];
    // Only the first pasted object's x and y are compared. If any object on the band matches
    // exactly, every pasted object moves 2 grid steps; (10,5) lands at (12,7).
    const bool overlap = std::any_of(band.objects.begin(), band.objects.end(), [&objects](const ReportObject& o) {
        return o.x == objects.first().x && o.y == objects.first().y;
    });
    remember();
    m_selection.clear();
    for (ReportObject o : objects) {
        if (overlap) {
            o.x += GridStep * 2;
            o.y += GridStep * 2;
        }
        band.objects.push_back(o);
        // Pasted objects are appended and selected in clipboard order, so the first one becomes
        // the anchor.
        m_selection.push_back({target, int(band.objects.size()) - 1});
    }
    m_band = target;
    m_object = m_selection.last().object;
    rebuild();
}

void Tf_design::setSnapToGrid(bool on)
{
    m_snap = on;
    // The box is set only when it differs, so calling this from the box's own signal changes
    // nothing more.
    if (m_snapBox->isChecked() != on)
        m_snapBox->setChecked(on);
}

void Tf_design::setZoom(double zoom)
{
    // Zoom is kept between 25 % and 400 %, and the view's transform is replaced rather than
    // multiplied. The combo box changes only if one of its entries holds exactly that value.
    m_zoom = qBound(0.25, zoom, 4.0);
    m_view->setTransform(QTransform::fromScale(m_zoom, m_zoom));
    const int i = m_zoomBox->findData(m_zoom);
    if (i >= 0 && i != m_zoomBox->currentIndex())
        m_zoomBox->setCurrentIndex(i);
}

bool Tf_design::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool fine = ke->modifiers() & Qt::ControlModifier;
        // Ctrl moves by PointMm (25.4 / 72, about 0.353 mm) and skips the grid. Plain arrows move
        // one grid step and snap.
        const double step = fine ? PointMm : GridStep;
        switch (ke->key()) {
        case Qt::Key_Left: moveSelected(-step, 0, !fine); return true;
        case Qt::Key_Right: moveSelected(step, 0, !fine); return true;
        case Qt::Key_Up: moveSelected(0, -step, !fine); return true;
        case Qt::Key_Down: moveSelected(0, step, !fine); return true;
        case Qt::Key_Delete: deleteSelected(); return true;
        default: break;
        }
        if (ke->matches(QKeySequence::Copy)) {
            copySelected();
            return true;
        }
        if (ke->matches(QKeySequence::Cut)) {
            cutSelected();
            return true;
        }
        if (ke->matches(QKeySequence::Paste)) {
            paste();
            return true;
        }
        if (ke->matches(QKeySequence::Undo)) {
            undo();
            return true;
        }
        if (ke->matches(QKeySequence::Redo)) {
            redo();
            return true;
        }
    }
    if (watched == m_view->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // A column dragged from the data tree.
        auto* de = static_cast<QDropEvent*>(event);
        DraggedField field;
        // Drags that do not decode as a field pass on unhandled.
        if (!FieldTree::decode(de->mimeData(), field))
            return QDialog::eventFilter(watched, event);
        const QPointF at = m_view->mapToScene(de->position().toPoint());
        // The layout ends at bandTop(count), after the last band's gap. The drop is accepted only
        // above that line.
        const bool onBand = at.y() >= 0 && at.y() < bandTop(int(m_report.layout.bands.size())) * Scale;
        if (event->type() == QEvent::Drop && onBand)
            dropField(at, field);
        de->setDropAction(Qt::CopyAction);
        if (onBand)
            de->accept();
        else
            de->ignore();
        return true;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        if (we->modifiers() & Qt::ControlModifier) {
            // Each Ctrl+wheel step scales by 1.25 or 0.8. Since 1.25 × 0.8 = 1, one step in and
            // one out return to the same zoom unless it was clamped.
            setZoom(m_zoom * (we->angleDelta().y() > 0 ? 1.25 : 0.8));
            return true;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on a band outside its objects selects the band.
        auto* me = static_cast<QMouseEvent*>(event);
        const QGraphicsItem* hit = m_view->itemAt(me->position().toPoint());
        // A hit on an object's text item counts as a hit on the object.
        if (hit && hit->parentItem())
            hit = hit->parentItem();
        // A click on a caption, a band area or empty space selects the band under it, without a
        // rebuild and without clearing m_selection. The event still goes on to the view.
        if (!hit || (hit->type() != ObjectItemType && hit->type() != BandEdgeItemType)) {
            const double y = m_view->mapToScene(me->position().toPoint()).y() / Scale;
            for (int b = 0; b < m_report.layout.bands.size(); ++b)
                if (y >= bandTop(b) && y < bandTop(b + 1) && b != m_band) {
                    m_band = b;
                    m_object = -1;
                    showProperties();
                    break;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tf_design::setSelectedText(const QString& text)
{
    ReportObject* o = selected();
    // Records a step only on a real change. Rebuild, which reloads this editor through
    // showProperties, is skipped while editors load or when the editor already shows the text.
    if (!o || o->text == text)
        return;
    remember();
    selected()->text = text;
    if (!m_updating && m_text->toPlainText() != text)
        rebuild();
}

void Tf_design::insertField(const QString& dataset, const QString& field)
{
    ReportObject* o = selected();
    if (!o)
        return;
    const QString ref = QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
    // Pictures are bound through their dataset and field rather than their text.
    if (o->kind == ObjectKind::Picture) {
        remember();
        selected()->dataset = dataset;
        selected()->field = field;
        rebuild();
        return;
    }
    // The placeholder "Text" is replaced by the reference; any other text has the reference
    // appended.
    setSelectedText(o->text == QLatin1String("Text") ? ref : o->text + ref);
    rebuild();
}

void Tf_design::setSelectedFont(const QString& family, double size, bool bold, bool italic)
{
    ReportObject* o = selected();
    // No rebuild follows, because the scene does not draw fonts.
    if (!o || (o->fontFamily == family && o->fontSize == size && o->bold == bold && o->italic == italic))
        return;
    remember();
    o = selected();
    o->fontFamily = family;
    o->fontSize = size;
    o->bold = bold;
    o->italic = italic;
}

void Tf_design::setSelectedAlignment(const QString& align)
{
    if (ReportObject* o = selected(); o && o->align != align) {
        remember();
        selected()->align = align;
    }
}

void Tf_design::setSelectedDirection(const QString& direction)
{
    if (ReportObject* o = selected(); o && o->direction != direction) {
        remember();
        selected()->direction = direction;
    }
}

void Tf_design::setSelectedFrame(const QString& frame)
{
    if (ReportObject* o = selected(); o && o->frame != frame.trimmed()) {
        remember();
        selected()->frame = frame.trimmed();
        rebuild();
    }
}

void Tf_design::setSelectedFormat(const QString& format)
{
    if (ReportObject* o = selected(); o && o->format != format) {
        remember();
        selected()->format = format;
    }
}

void Tf_design::setSelectedStretch(bool stretch)
{
    if (ReportObject* o = selected(); o && o->stretch != stretch) {
        remember();
        selected()->stretch = stretch;
    }
}

void Tf_design::commitEditors()
{
    if (m_updating)
        return;
    // interpretText makes each spin box take the number typed so far as its value.
    m_bandHeight->interpretText();
    for (QDoubleSpinBox* s : {m_paperWidth, m_paperHeight, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        s->interpretText();
    m_size->interpretText();
    if (m_band >= 0 && m_band < m_report.layout.bands.size()) {
        setBandDataset(m_band, m_bandDataset->text());
        // The condition is passed on only while its field is enabled, that is, on a group header.
        if (m_bandCondition->isEnabled())
            setBandCondition(m_band, m_bandCondition->text());
    }
    // Each setter records its own step, and only for a value that differs.
    if (selected()) {
        setSelectedText(m_text->toPlainText());
        setSelectedFrame(m_frame->text());
        setSelectedFormat(m_format->text());
    }
}

}  // namespace reports
