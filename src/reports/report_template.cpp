// Reading and writing templates as XML.
#include "reports/report_template.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace reports {

namespace {

// One table serves both directions. bandTypeName and bandTypeFromName both scan it, so a band type
// listed here can be both written and read.
struct NamedBand { BandType type; const char* name; };
constexpr NamedBand kBandNames[] = {
    {BandType::Title, "title"},           {BandType::PageHeader, "pageheader"},
    {BandType::ColumnHeader, "columnheader"}, {BandType::GroupHeader, "groupheader"},
    {BandType::Data, "data"},             {BandType::GroupFooter, "groupfooter"},
    {BandType::Summary, "summary"},       {BandType::PageFooter, "pagefooter"},
};

struct NamedKind { ObjectKind kind; const char* name; };
// These are the XML element names of objects. kindFromName matches them exactly, whereas band
// names match ignoring case.
constexpr NamedKind kKindNames[] = {
    {ObjectKind::Text, "text"}, {ObjectKind::Picture, "picture"}, {ObjectKind::Image, "image"},
    {ObjectKind::Line, "line"}, {ObjectKind::Rect, "rect"},
};

// Writes the shortest text that reads back as the same double, so 0.3 is written "0.3". A saved
// and reloaded template then still compares equal with operator==.
QString num(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// A missing attribute gives the fallback. A present attribute that does not parse as a number
// throws, so a mistyped value fails the load instead of silently taking the default.
double readNum(const QXmlStreamAttributes& a, const char* name, double fallback)
{
    const QString key = QLatin1String(name);
    if (!a.hasAttribute(key))
        return fallback;
    bool ok = false;
    const double v = a.value(key).toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("The attribute \"%1\" is not a number").arg(key));
    return v;
}

QString readText(const QXmlStreamAttributes& a, const char* name, const QString& fallback = {})
{
    const QString key = QLatin1String(name);
    return a.hasAttribute(key) ? a.value(key).toString() : fallback;
}

// Only "1" and "true" in any case read as true. Any other present value, such as "yes" or "0",
// reads as false.
bool readFlag(const QXmlStreamAttributes& a, const char* name, bool fallback)
{
    const QString key = QLatin1String(name);
    if (!a.hasAttribute(key))
        return fallback;
    const QString v = a.value(key).toString();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// An unknown name sets *ok to false and returns Text, so callers must check ok rather than the
// returned kind.
ObjectKind kindFromName(const QString& name, bool* ok)
{
    for (const NamedKind& k : kKindNames)
        if (name == QLatin1String(k.name)) {
            *ok = true;
            return k.kind;
        }
    *ok = false;
    return ObjectKind::Text;
}

// Geometry is always written. Every other attribute is written only when it differs from a default
// ReportObject. readObject uses the same defaults as fallbacks, so an omitted attribute reads back
// unchanged. Text styling is written only for Text objects and dataset/field only for Picture,
// while frame attributes are written for every kind.
void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // A default-constructed object supplies the member initialisers as the reference values for
    // the comparisons below.
    static const ReportObject defaults;
    w.writeStartElement(objectKindName(o.kind));
    w.writeAttribute(QStringLiteral("x"), num(o.x));
    w.writeAttribute(QStringLiteral("y"), num(o.y));
    w.writeAttribute(QStringLiteral("width"), num(o.width));
    w.writeAttribute(QStringLiteral("height"), num(o.height));
    const auto text = [&w](const char* name, const QString& v, const QString& def) {
        if (v != def)
            w.writeAttribute(QLatin1String(name), v);
    };
    const auto number = [&w](const char* name, double v, double def) {
        if (v != def)
            w.writeAttribute(QLatin1String(name), num(v));
    };
    const auto flag = [&w](const char* name, bool v, bool def) {
        if (v != def)
            w.writeAttribute(QLatin1String(name), v ? QStringLiteral("1") : QStringLiteral("0"));
    };
    if (o.kind == ObjectKind::Text) {
        text("font", o.fontFamily, defaults.fontFamily);
        number("size", o.fontSize, defaults.fontSize);
        // The literal defaults here (false for bold, italic and stretch; true for wrap) must match
        // the fallbacks in readObject, or a value equal to the literal would be omitted and read
        // back differently.
        flag("bold", o.bold, false);
        flag("italic", o.italic, false);
        text("align", o.align, {});
        text("valign", o.valign, defaults.valign);
        text("direction", o.direction, defaults.direction);
        text("format", o.format, {});
        flag("wrap", o.wordWrap, true);
        flag("stretch", o.stretch, false);
    }
    if (o.kind == ObjectKind::Picture) {
        text("dataset", o.dataset, {});
        text("field", o.field, {});
    }
    text("frame", o.frame, {});
    number("framewidth", o.frameWidth, defaults.frameWidth);
    // The element body holds the literal text for Text and base64 bytes for Image. Other kinds get
    // an empty body.
    if (o.kind == ObjectKind::Text)
        w.writeCharacters(o.text);
    else if (o.kind == ObjectKind::Image)
        w.writeCharacters(QString::fromLatin1(o.imageData.toBase64()));
    w.writeEndElement();
}

// Every attribute is read whatever the kind, so a stray attribute on another kind is kept in the
// object. Fallbacks come from the member defaults of the fresh object.
ReportObject readObject(QXmlStreamReader& r, ObjectKind kind)
{
    ReportObject o;
    o.kind = kind;
    const QXmlStreamAttributes a = r.attributes();
    o.x = readNum(a, "x", 0);
    o.y = readNum(a, "y", 0);
    o.width = readNum(a, "width", o.width);
    o.height = readNum(a, "height", o.height);
    o.fontFamily = readText(a, "font", o.fontFamily);
    o.fontSize = readNum(a, "size", o.fontSize);
    o.bold = readFlag(a, "bold", false);
    o.italic = readFlag(a, "italic", false);
    o.align = readText(a, "align");
    o.valign = readText(a, "valign", o.valign);
    o.direction = readText(a, "direction", o.direction);
    o.format = readText(a, "format");
    o.wordWrap = readFlag(a, "wrap", true);
    o.stretch = readFlag(a, "stretch", false);
    o.dataset = readText(a, "dataset");
    o.field = readText(a, "field");
    o.frame = readText(a, "frame");
    o.frameWidth = readNum(a, "framewidth", o.frameWidth);
    // ErrorOnUnexpectedElement makes a child element inside an object a reader error. fromXml
    // reports it through hasError after its loop.
    const QString body = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (kind == ObjectKind::Text)
        o.text = body;
    else if (kind == ObjectKind::Image)
        o.imageData = QByteArray::fromBase64(body.trimmed().toLatin1());
    return o;
}

// The band type is required: a missing or unknown type throws, and the match ignores case. Every
// child element must be a known object kind, or the load throws.
Band readBand(QXmlStreamReader& r)
{
    Band b;
    const QXmlStreamAttributes a = r.attributes();
    bool ok = false;
    b.type = bandTypeFromName(readText(a, "type"), &ok);
    if (!ok)
        throw ReportError(QStringLiteral("Unknown band type \"%1\"").arg(readText(a, "type")));
    b.height = readNum(a, "height", b.height);
    b.dataset = readText(a, "dataset");
    b.condition = readText(a, "condition");
    while (r.readNextStartElement()) {
        const ObjectKind kind = kindFromName(r.name().toString(), &ok);
        if (!ok)
            throw ReportError(QStringLiteral("Unknown object \"%1\"").arg(r.name().toString()));
        b.objects.push_back(readObject(r, kind));
    }
    return b;
}

// A query without a name attribute gets an empty name, and connection falls back to "master". Each
// <sql> child appends one line, keeping the lines in order, and unknown children are skipped.
ReportQuery readQuery(QXmlStreamReader& r)
{
    ReportQuery q;
    const QXmlStreamAttributes a = r.attributes();
    q.name = readText(a, "name");
    q.connection = readText(a, "connection", q.connection);
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("sql")) {
            q.sql << r.readElementText();
        } else if (r.name() == QLatin1String("param")) {
            QueryParam p;
            p.name = r.attributes().value(QLatin1String("name")).toString();
            p.value = r.attributes().value(QLatin1String("value")).toString();
            // Skipping to the param's end tag leaves the reader positioned so that the next
            // readNextStartElement finds the following sibling.
            r.skipCurrentElement();
            q.params.push_back(p);
        } else {
            r.skipCurrentElement();
        }
    }
    return q;
}

}  // namespace

// Sizes are upright millimetres, and an unrecognised size falls back to A4. Only "Custom" uses the
// stored width and height. Landscape returns the upright height, so A5 landscape gives 210.
double PageSetup::widthMm() const
{
    double w = 210, h = 297;
    if (size.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0) {
        w = 148; h = 210;
    } else if (size.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0) {
        w = 215.9; h = 279.4;
    } else if (size.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0) {
        w = 215.9; h = 355.6;
    } else if (size.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        w = width; h = height;
    }
    return landscape ? h : w;
}

// The height is the width of the same page turned the other way. For A4 portrait, the turned page
// is landscape, so widthMm gives 297.
double PageSetup::heightMm() const
{
    PageSetup turned = *this;
    turned.landscape = !landscape;
    return turned.widthMm();
}

QString bandTypeName(BandType t)
{
    for (const NamedBand& b : kBandNames)
        if (b.type == t)
            return QLatin1String(b.name);
    return {};
}

// ok may be null. An unknown name returns Data, so the caller must test ok to tell it from a real
// data band.
BandType bandTypeFromName(const QString& name, bool* ok)
{
    for (const NamedBand& b : kBandNames)
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return b.type;
        }
    if (ok)
        *ok = false;
    return BandType::Data;
}

QString objectKindName(ObjectKind k)
{
    for (const NamedKind& n : kKindNames)
        if (n.kind == k)
            return QLatin1String(n.name);
    return {};
}

// Page attributes are always written, width and height included even when the size is not
// "Custom". Queries come before bands, and band dataset and condition are omitted when empty.
QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), title);
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("size"), page.size);
    w.writeAttribute(QStringLiteral("width"), num(page.width));
    w.writeAttribute(QStringLiteral("height"), num(page.height));
    w.writeAttribute(QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(page.left));
    w.writeAttribute(QStringLiteral("top"), num(page.top));
    w.writeAttribute(QStringLiteral("right"), num(page.right));
    w.writeAttribute(QStringLiteral("bottom"), num(page.bottom));
    w.writeEndElement();
    for (const ReportQuery& q : queries) {
        w.writeStartElement(QStringLiteral("query"));
        w.writeAttribute(QStringLiteral("name"), q.name);
        w.writeAttribute(QStringLiteral("connection"), q.connection);
        for (const QString& line : q.sql)
            w.writeTextElement(QStringLiteral("sql"), line);
        for (const QueryParam& p : q.params) {
            w.writeStartElement(QStringLiteral("param"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            w.writeAttribute(QStringLiteral("value"), p.value);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (const Band& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.condition.isEmpty())
            w.writeAttribute(QStringLiteral("condition"), b.condition);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The first element must be report, or the load throws. Orientation is landscape only for exactly
// "landscape"; a missing or other value means portrait. Unknown top-level elements are skipped.
// Malformed XML stops the loop and is reported with its line number, while bad attributes throw
// immediately from the helpers.
ReportTemplate ReportTemplate::fromXml(const QByteArray& xml)
{
    ReportTemplate t;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != QLatin1String("report"))
        throw ReportError(QStringLiteral("Not a report template"));
    t.title = r.attributes().value(QLatin1String("title")).toString();
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("page")) {
            const QXmlStreamAttributes a = r.attributes();
            t.page.size = readText(a, "size", t.page.size);
            t.page.width = readNum(a, "width", t.page.width);
            t.page.height = readNum(a, "height", t.page.height);
            t.page.landscape = readText(a, "orientation") == QLatin1String("landscape");
            t.page.left = readNum(a, "left", t.page.left);
            t.page.top = readNum(a, "top", t.page.top);
            t.page.right = readNum(a, "right", t.page.right);
            t.page.bottom = readNum(a, "bottom", t.page.bottom);
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("query")) {
            t.queries.push_back(readQuery(r));
        } else if (r.name() == QLatin1String("band")) {
            t.bands.push_back(readBand(r));
        } else {
            r.skipCurrentElement();
        }
    }
    if (r.hasError())
        throw ReportError(QStringLiteral("The template cannot be read: %1 (line %2)")
                              .arg(r.errorString())
                              .arg(r.lineNumber()));
    return t;
}

// The existence check comes first so a missing file gets its own message. Errors from fromXml are
// re-thrown with the path in front.
ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("Cannot find the file %1").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Cannot open the file %1").arg(path));
    try {
        return fromXml(f.readAll());
    } catch (const ReportError& e) {
        throw ReportError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the existing file as it was.
void ReportTemplate::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit())
        throw ReportError(QStringLiteral("Cannot write the file %1").arg(path));
}

// On A4 with the default 10 mm margins the printable width is 210 − 10 − 10 = 190. The heading
// spans it, and the page number at x 150 with width 40 ends at its right edge. The data band has
// no dataset set.
ReportTemplate ReportTemplate::startingLayout()
{
    ReportTemplate t;
    Band title{BandType::Title, 20, {}, {}, {}};
    ReportObject heading;
    heading.width = 190;
    heading.height = 10;
    heading.fontSize = 14;
    heading.bold = true;
    heading.align = QStringLiteral("center");
    heading.text = QStringLiteral("Report");
    title.objects.push_back(heading);
    Band header{BandType::PageHeader, 8, {}, {}, {}};
    Band data{BandType::Data, 7, {}, {}, {}};
    Band footer{BandType::PageFooter, 8, {}, {}, {}};
    ReportObject pageNo;
    pageNo.x = 150;
    pageNo.width = 40;
    pageNo.align = QStringLiteral("right");
    pageNo.text = QStringLiteral("[Page#] / [TotalPages#]");
    footer.objects.push_back(pageNo);
    t.bands = {title, header, data, footer};
    return t;
}

}  // namespace reports
