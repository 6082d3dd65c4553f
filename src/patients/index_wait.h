// IndexWait: what a patient window asks of its list while the name index is still being
// built (a search, the list's end) waits for it, so that it gets the one answer the index
// gives from then on. The window keeps its list meanwhile and shows a note; the waiting
// actions run, the latest of each kind, once the index is ready.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QTimer;

namespace patients {

class IndexWait : public QObject {
    Q_OBJECT
public:
    enum class Kind { Search, ListEnd };
    using Note = std::function<void(const QString&)>;

    IndexWait(QObject* parent, Note showNote);

    // True when the index is being built: action is kept (replacing one of its kind)
    // to run once it is ready. False: nothing waits, the caller acts now.
    bool hold(Kind kind, std::function<void()> action);
    bool waiting() const { return !m_held.empty(); }
    // The note shown while actions wait, in the user's language.
    static QString noteText();

    static constexpr int kPollMs = 50;

signals:
    // The index became ready (after the actions that waited for it ran).
    void indexReady();

private:
    void poll();
    Note m_showNote;
    QTimer* m_timer;
    std::map<Kind, std::function<void()>> m_held;
    bool m_watching = false;
};

// True while the data module's name index is being built.
bool indexBuilding();

}  // namespace patients
