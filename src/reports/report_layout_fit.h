// Fitting a layout to its paper: the width objects may take, scaling every object to a
// new printable width (a change of paper or orientation), finding which objects stand
// outside the page, and finding free space on a band for a new object.
#pragma once
#include "reports/report_template.h"

#include <QPointF>

namespace reports {

// The width between the page's left and right margins (millimetres).
double printableWidth(const PageSetup& page);

// Scales the horizontal place and width of every object from one printable width to
// another, so their order, gaps and alignment stay as they were; objects are never left
// wider than the new width. Returns whether anything moved.
bool scaleToWidth(ReportTemplate& layout, double fromWidth, double toWidth);

// Whether an object reaches past the printable width or the left margin.
bool outsidePage(const ReportObject& object, const PageSetup& page);
// Whether any object of the layout does.
bool anyOutsidePage(const ReportTemplate& layout);

// Where an object of a size can stand on a band without covering another object: the
// first free place reading rows from the top, left to right, within the band's height;
// when none is free, just below the lowest object (the caller grows the band).
QPointF freePlace(const Band& band, double width, double height, double bandWidth);

}  // namespace reports
