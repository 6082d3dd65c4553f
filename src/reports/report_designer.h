// Tf_design: the report designer, shown modally on a report object as it stands. Bands
// and their objects are laid out to scale; objects are added, selected, moved, resized
// and deleted with the mouse, their text, font, alignment, frame and format edited on
// the side, fields inserted from the list of datasets; every change can be undone, and
// "Save" writes the template back to the path it was loaded from.
#pragma once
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
class QPlainTextEdit;
class QTreeWidget;

namespace reports {

class Report;

class Tf_design : public QDialog {
    Q_OBJECT
public:
    Tf_design(Report& report, QWidget* parent = nullptr);
    ~Tf_design() override;

    const ReportTemplate& layout() const;
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    bool canUndo() const { return !m_history.isEmpty(); }

    // Pixels per millimetre of the layout view.
    static constexpr double Scale = 3.0;

public slots:
    void addBand(reports::BandType type);
    void removeBand(int band);
    // Adds an object at a place on a band (millimetres) and selects it.
    void addObject(int band, reports::ObjectKind kind, const QRectF& geometry);
    void selectObject(int band, int object);
    void moveSelected(double dx, double dy);
    void resizeSelected(double width, double height);
    void deleteSelected();
    void setSelectedText(const QString& text);
    void insertField(const QString& dataset, const QString& field);
    void setSelectedFont(const QString& family, double size, bool bold, bool italic);
    void setSelectedAlignment(const QString& align);
    void setSelectedDirection(const QString& direction);
    void setSelectedFrame(const QString& frame);
    void setSelectedFormat(const QString& format);
    void setBandDataset(int band, const QString& dataset);
    void undo();
    // Writes the template to the report's path, asking for one when it has none;
    // returns false when nothing was written.
    bool save();

    // Called by the view when the mouse moved or resized an object (millimetres).
    void objectGeometryChanged(int band, int object, const QRectF& geometry);

private:
    void remember();
    void rebuild();
    void showProperties();
    void fillFieldList();
    ReportObject* selected();
    double bandTop(int band) const;

    Report& m_report;
    QVector<ReportTemplate> m_history;
    int m_band = -1, m_object = -1;
    bool m_updating = false;

    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QComboBox* m_bandType;
    QLineEdit* m_bandDataset;
    QPlainTextEdit* m_text;
    QFontComboBox* m_font;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QComboBox* m_align;
    QComboBox* m_direction;
    QLineEdit* m_frame;
    QLineEdit* m_format;
    QTreeWidget* m_fields;
};

}  // namespace reports
