// ReportTemplate: the layout of one printed document as the practice edits it — a page,
// the queries the template runs itself, and bands holding text, pictures, lines and
// rectangles. Stored as readable XML under every template name ("*.fr3", "*.rtm").
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

namespace reports {

// A template file that cannot be read or parsed.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class ObjectKind { Text, Picture, Image, Line, Rect };

// One object on a band; geometry in millimetres from the band's top-left corner.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    double x = 0, y = 0, width = 40, height = 6;
    QString text;            // Text: literal text mixed with [expressions]
    QString dataset, field;  // Picture: the column holding an image
    QByteArray imageData;    // Image: the picture itself (PNG)
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    bool bold = false, italic = false;
    QString align;           // "left", "center", "right", "justify"; empty: by text direction
    QString valign = QStringLiteral("top");  // "top", "center", "bottom"
    QString direction = QStringLiteral("auto");  // "auto", "rtl", "ltr"
    QString frame;           // any of "l", "t", "r", "b" or "all"; empty: none
    double frameWidth = 0.3; // millimetres; also the pen of lines and rectangles
    QString format;          // display format for the values of the expressions
    bool wordWrap = true;
    bool stretch = false;    // the band grows to fit the text

    bool operator==(const ReportObject&) const = default;
};

enum class BandType { Title, PageHeader, ColumnHeader, GroupHeader, Data, GroupFooter, Summary, PageFooter };

struct Band {
    BandType type = BandType::Data;
    double height = 10;
    QString dataset;    // Data: the named dataset whose rows repeat the band
    QString condition;  // GroupHeader: an expression; a new group starts when its value changes
    QVector<ReportObject> objects;

    bool operator==(const Band&) const = default;
};

struct QueryParam {
    QString name;
    QString value;  // an expression evaluated when the report is prepared; bound, never spliced
    bool operator==(const QueryParam&) const = default;
};

// A query the template runs over a connection of the program (by its database name).
struct ReportQuery {
    QString name;
    QString connection = QStringLiteral("master");
    QStringList sql;
    QVector<QueryParam> params;
    bool operator==(const ReportQuery&) const = default;
};

struct PageSetup {
    QString size = QStringLiteral("A4");  // "A4", "A5", "Letter", "Legal", "Custom"
    double width = 210, height = 297;     // millimetres, upright; read only for "Custom"
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;  // millimetres
    bool operator==(const PageSetup&) const = default;
    double widthMm() const;   // of the paper, orientation applied
    double heightMm() const;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    QVector<ReportQuery> queries;
    QVector<Band> bands;

    bool operator==(const ReportTemplate&) const = default;
    bool isEmpty() const { return bands.isEmpty(); }

    QByteArray toXml() const;
    // Throws ReportError naming what is wrong.
    static ReportTemplate fromXml(const QByteArray& xml);
    // Throws ReportError when the file is missing, unreadable or not a template.
    static ReportTemplate load(const QString& path);
    // Throws ReportError when the file cannot be written.
    void save(const QString& path) const;

    // The layout a designer starts from when nothing was loaded: title, page header,
    // a data band and a page footer.
    static ReportTemplate startingLayout();
};

QString bandTypeName(BandType t);
BandType bandTypeFromName(const QString& name, bool* ok = nullptr);
QString objectKindName(ObjectKind k);

}  // namespace reports
