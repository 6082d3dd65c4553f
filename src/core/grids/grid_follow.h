// Keeps a grid's current row and its dataset's current row in step, both ways.
#pragma once

class QTableView;

namespace data {
class Dataset;
class DatasetModel;
}  // namespace data

namespace core {

// Moving the grid's current row moves the dataset, and the other way round.
void followCurrentRow(QTableView* view, data::DatasetModel* model, data::Dataset* dataset);

}  // namespace core
