// A grid over a dataset model that shows each new list in one pass: the model reads as
// many rows as the view's viewport holds while it resets, and the view lays the list out
// at once, so a new list (a search, a re-open) is painted once with its rows instead of
// once empty and again after the view's deferred layout. More rows follow as the view
// scrolls.
#pragma once

class QTableView;
namespace data { class DatasetModel; }

namespace core {

void showListsInOnePass(QTableView* view, data::DatasetModel* model);

}  // namespace core
