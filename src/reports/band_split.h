// A band taller than the room left on a page prints in parts: what fits stays on the
// page, the rest continues at the top of the next one. A text that crosses the cut is
// split between its lines; frames and rectangles that cross it are drawn on both parts.
#pragma once
#include "reports/report_engine.h"

#include <utility>

namespace reports {

// The part of a prepared band that fits in room (millimetres) and the rest, which starts
// at the top of its own part (its y is left for the caller to set).
std::pair<PreparedBand, PreparedBand> splitBand(const Band& band, const PreparedBand& prepared, double room);

}  // namespace reports
