// Tf_design: the report designer, shown modally on a report object as it stands. Bands
// and their objects are laid out to scale; objects are added, selected (one by one, with
// Shift+click or by dragging a rubber band), moved with the mouse or the arrow keys,
// resized, aligned, copied and pasted, deleted; bands are resized by their lower edge or
// by typing a height, groups carry their condition; the page's paper and margins and the
// template's own queries are edited on the side; the template can be previewed on live
// data before it is saved. Every change can be undone and redone, and "Save" writes the
// template back to the path it was loaded from.
#pragma once
#include "reports/report_field_tree.h"
#include "reports/report_template.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTreeWidget;

namespace reports {

class Report;
class QueryPanel;

// One object of the layout: its band and its place on the band.
struct ObjectRef {
    int band = -1, object = -1;
    bool operator==(const ObjectRef&) const = default;
};

enum class AlignEdge { Left, Right, Top, Bottom };

class Tf_design : public QDialog {
    Q_OBJECT
public:
    Tf_design(Report& report, QWidget* parent = nullptr);
    ~Tf_design() override;

    const ReportTemplate& layout() const;
    Report& report() { return m_report; }
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    // Every selected object, the first selected first (the one aligning follows).
    const QVector<ObjectRef>& selection() const { return m_selection; }
    bool canUndo() const { return !m_history.isEmpty(); }
    bool canRedo() const { return !m_future.isEmpty(); }
    bool snapToGrid() const { return m_snap; }
    double zoom() const { return m_zoom; }
    QGraphicsView* view() const { return m_view; }
    QueryPanel* queryPanel() const { return m_queries; }
    FieldTree* fieldTree() const { return m_fields; }
    QStatusBar* statusBar() const { return m_status; }
    QTabWidget* tabs() const { return m_tabs; }
    // The band types "Add band" offers, one action each.
    QMenu* bandMenu() const { return m_bandMenu; }

    // Pixels per millimetre of the layout view at 100 %.
    static constexpr double Scale = 3.0;
    // The grid objects snap to and the arrow keys move by (millimetres); with Ctrl the
    // arrow keys move by one point.
    static constexpr double GridStep = 1.0;
    static constexpr double PointMm = 25.4 / 72.0;

public slots:
    void addBand(reports::BandType type);
    void removeBand(int band);
    void selectBand(int band);
    void setBandHeight(int band, double height);
    void setBandCondition(int band, const QString& condition);
    void setBandDataset(int band, const QString& dataset);
    // With scaleObjects, every object is scaled and moved to the new printable width in
    // the same step.
    void setPageSetup(const reports::PageSetup& page, bool scaleObjects = false);

    // Adds an object at a place on a band (millimetres) and selects it.
    void addObject(int band, reports::ObjectKind kind, const QRectF& geometry);
    // Adds an object of the usual size where the band has free space (growing the band
    // when it has none) and selects it.
    void addObjectInFreeSpace(int band, reports::ObjectKind kind);
    // A column dropped on the layout (scene coordinates): a text object bound to it,
    // placed where it was dropped. False when the place is on no band.
    bool dropField(const QPointF& scenePos, const reports::DraggedField& field);
    // Selects one object; with extend, adds it to the selection or takes it out again.
    void selectObject(int band, int object, bool extend = false);
    void setSelection(const QVector<reports::ObjectRef>& objects);
    // Moves the selection; toGrid lands it on the grid (when snapping is on).
    void moveSelected(double dx, double dy, bool toGrid = true);
    void resizeSelected(double width, double height);
    void deleteSelected();
    void alignSelected(reports::AlignEdge edge);
    // Gives every selected object the width and height of the first one.
    void sameSizeSelected();
    void copySelected();
    void cutSelected();
    // Pastes the objects on the clipboard onto the selected band (or the band they
    // were copied from) and selects them.
    void paste();
    void setSnapToGrid(bool on);
    void setZoom(double zoom);

    void setSelectedText(const QString& text);
    void insertField(const QString& dataset, const QString& field);
    void setSelectedFont(const QString& family, double size, bool bold, bool italic);
    void setSelectedAlignment(const QString& align);
    void setSelectedDirection(const QString& direction);
    void setSelectedFrame(const QString& frame);
    void setSelectedFormat(const QString& format);
    void setSelectedStretch(bool stretch);
    // Stores what the editors on the side hold but have not yet handed over (a field
    // still being typed in when the tab changes or the layout is saved or previewed).
    void commitEditors();

    // The template's own queries. Each change needs the administration right; a query
    // is stored only once it ran, so a failing one never replaces a working one. They
    // return false, with the reason shown, when nothing changed.
    bool applyQuery(int index, const reports::ReportQuery& query);  // index -1: a new query
    bool renameQuery(int index, const QString& name);
    bool removeQuery(int index);

    void undo();
    void redo();
    // Shows the template as it stands on live data, without saving it.
    void preview();
    // Writes the template to the report's path, asking for one when it has none;
    // returns false when nothing was written.
    bool save();

    // Called by the view when the mouse moved or resized objects (millimetres, from the
    // band's corner), all in one step.
    void objectGeometryChanged(int band, int object, const QRectF& geometry);
    void objectsGeometryChanged(const QVector<QPair<reports::ObjectRef, QRectF>>& changes);

    // Closing with changes that are not saved asks whether to save them first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter and Return finish the field they were typed in and press no button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void remember();
    void rebuild();
    void showProperties();
    void fillFieldList();
    void syncSelectionFromScene();
    ReportObject* selected();
    ReportObject* objectAt(const ObjectRef& r);
    double bandTop(int band) const;
    double snapped(double v) const;
    bool mayChangeQueries();
    void warn(const QString& arabic, const QString& english);
    void say(const QString& arabic, const QString& english);
    // Asked when the paper or orientation changes the printable width.
    bool askToScale(double fromWidth, double toWidth);
    // Moves the layout one step from one history to the other (undo, redo).
    void stepThrough(QVector<ReportTemplate>& from, QVector<ReportTemplate>& to);

    Report& m_report;
    ReportTemplate m_saved;  // as loaded or last saved
    QVector<ReportTemplate> m_history;
    QVector<ReportTemplate> m_future;
    QVector<ObjectRef> m_selection;
    int m_band = -1, m_object = -1;
    bool m_updating = false;
    bool m_snap = true;
    double m_zoom = 1.0;

    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QMenu* m_bandMenu;
    QDoubleSpinBox* m_bandHeight;
    QLineEdit* m_bandDataset;
    QLineEdit* m_bandCondition;
    QComboBox* m_paper;
    QDoubleSpinBox* m_paperWidth;
    QDoubleSpinBox* m_paperHeight;
    QComboBox* m_orientation;
    QDoubleSpinBox* m_margins[4];
    QPlainTextEdit* m_text;
    QFontComboBox* m_font;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QComboBox* m_align;
    QComboBox* m_direction;
    QLineEdit* m_frame;
    QLineEdit* m_format;
    QCheckBox* m_stretch;
    QCheckBox* m_snapBox;
    QComboBox* m_zoomBox;
    FieldTree* m_fields;
    QueryPanel* m_queries;
    QTabWidget* m_tabs;
    QStatusBar* m_status;
};

}  // namespace reports
