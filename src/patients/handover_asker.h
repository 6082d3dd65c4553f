// HandOverAsker: the browser's side of the hand-overs waiting on this station. At each
// poll, when the doctor is free, it asks about the first patient waiting; an answer
// (taken or not now) holds the next question until a consultation has ended, so the
// doctor is never asked about the next patient while seeing one. Nobody leaves the
// waiting list but by being taken or removed there.
#pragma once
#include "messaging/handover_queue.h"

#include <optional>

class QWidget;

namespace patients {

class HandOverAsker {
public:
    HandOverAsker();

    // Asks about the first patient waiting, unless held; returns the patient taken (off
    // the list from then on). Database failures are let pass: the next poll asks again.
    std::optional<int> askNext(QWidget* parent);

    // The doctor took a patient from the waiting list or answered a question: no question
    // until a consultation started from the browser or the history has ended.
    void hold();
    bool held() const;

    messaging::HandOverQueue queue() const;
    // How many wait, or -1 when the database cannot say.
    int waitingCount() const;

    // The question, for the patient named, in the user's language.
    static QString question(const messaging::WaitingHandOver& waiting);

private:
    QString m_station;
    std::optional<int> m_heldAt;  // consultations ended when the hold began
};

}  // namespace patients
