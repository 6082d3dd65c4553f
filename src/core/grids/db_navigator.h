// DbNavigator: the bar of buttons that moves through a dataset and edits its rows
// (first, prior, next, last, insert, delete, edit, post, cancel, refresh, and the hidden
// set-bookmark and go-to-bookmark). Deleting asks first; a failure of the access layer is
// shown in a message box and ends the action. Next and Last are enabled only when a row
// follows.
#pragma once
#include "core/widgets/pictures.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

class QToolButton;

namespace data {
class Dataset;
}

namespace core {

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    using Button = pictures::Nav;

    explicit DbNavigator(QWidget* parent = nullptr);
    void setDataset(data::Dataset* dataset);
    data::Dataset* dataset() const { return m_ds; }

    QToolButton* button(Button b) const { return m_buttons[size_t(b)]; }
    // Runs a button's action, as a click does (when the button is enabled).
    void click(Button b);
    // Runs the action without looking at the button; returns false when it failed.
    bool run(Button b);

    // Only these buttons are shown (by default the ten editing and moving ones).
    void setButtons(const QList<Button>& shown);
    // The bookmark remembers this column's value of the row and finds the row by it again;
    // without one it remembers the row's position.
    void setBookmarkColumn(const QString& column) { m_bookmarkColumn = column; }

    // A window whose list cannot make a move at once (while it is being prepared) takes
    // the move over: hold returns true when it did, and the window makes it later.
    void setMoveHold(std::function<bool(Button)> hold) { m_hold = std::move(hold); }

    // The question asked before deleting; the window sets it in its language.
    void setDeleteQuestion(const QString& text) { m_deleteQuestion = text; }

public slots:
    void updateButtons();

private:
    void peekNextRow();

    QPointer<data::Dataset> m_ds;
    bool m_peekPending = false;
    std::array<QToolButton*, 12> m_buttons{};
    QString m_bookmarkColumn;
    QVariant m_bookmark;
    QString m_deleteQuestion;
    std::function<bool(Button)> m_hold;
};

}  // namespace core
