// Tf_waiting: the patients handed over to this station and not yet taken, first come
// first, with the time each came. "Take" lists the chosen patient in the browser and
// takes him off; "Remove" takes him off without listing him (he left).
#pragma once
#include "messaging/handover_queue.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

namespace patients {

class Tf_waiting : public QDialog {
    Q_OBJECT
public:
    explicit Tf_waiting(messaging::HandOverQueue queue, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPushButton* takeButton() const { return m_take; }
    QPushButton* removeButton() const { return m_remove; }
    // The patient taken with "Take", once the window has closed that way.
    std::optional<int> taken() const { return m_taken; }

public slots:
    void TakeClick();
    void RemoveClick();
    // Reads the list again.
    void reload();

private:
    std::optional<messaging::WaitingHandOver> selected() const;

    messaging::HandOverQueue m_queue;
    QList<messaging::WaitingHandOver> m_rows;
    QTableWidget* m_table;
    QPushButton* m_take;
    QPushButton* m_remove;
    QPushButton* m_close;
    std::optional<int> m_taken;
};

}  // namespace patients
