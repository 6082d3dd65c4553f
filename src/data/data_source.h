// DataSource: a named handle on a dataset through which controls bind and details
// follow their master.
#pragma once
#include <QObject>
#include <QString>

namespace data {

class Dataset;

class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(const QString& name, Dataset* dataset, QObject* parent = nullptr)
        : QObject(parent), m_dataset(dataset) { setObjectName(name); }
    Dataset* dataset() const { return m_dataset; }
    QString name() const { return objectName(); }

private:
    Dataset* m_dataset;
};

}  // namespace data
