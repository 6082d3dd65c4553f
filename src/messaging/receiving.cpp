// The receiving steps of a station message.
#include "messaging/receiving.h"

#include "core/foundation/ignored_failure.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "data/table.h"
#include "messaging/handover_queue.h"

#include <QRegularExpression>

namespace messaging {

namespace {

// A dynamic property on the data module holding the pending receipts as a string list, oldest
// first.
const char* const kReceiptsProperty = "stationReceipts";

// Queues the patient on this station and tells the reception, as the fee is told. A
// number no patient has is dropped without a word, as before.
void queueHandOver(core::Tmodul& m, const QString& text)
{
    int pid = 0;
    // A text that is not a whole number ends the hand-over here, with nothing queued and nothing
    // sent.
    if (!parsePatientNumber(text, pid))
        return;
    std::optional<WaitingHandOver> queued;
    core::ignoreFailure("a hand-over the database cannot keep is lost as to a station that is down, unacknowledged",
                        [&] { queued = HandOverQueue(*m.master, thisStation()).add(pid); });
    // When adding yields nothing or fails, no acknowledgement is sent, because there is no queued
    // patient to name.
    if (!queued)
        return;
    core::ignoreFailure("the acknowledgement is a courtesy: the patient waits on the list all the same", [&] {
        const QString client = m.myoptions->field(QStringLiteral("CLIENTIP")).asString().trimmed();
        // The reception's address comes from the CLIENTIP option; "NA" means there is no reception
        // to tell.
        if (client != QStringLiteral("NA"))
            core::sendStationMessage(client, kReceiptSender, queued->name);
    });
}

}  // namespace

bool parsePatientNumber(const QString& text, int& pid)
{
    // The whole text must be an optional sign and 1 to 10 digits, so " 42" and "4x" fail.
    // "9999999999" passes the pattern, but toInt then reports overflow and the function returns
    // false.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    pid = text.toInt(&ok);
    return ok;
}

void receiveStationMessage(core::Tmodul& m, const QString& sender, const QString& text)
{
    if (sender == kHandOverSender) {
        queueHandOver(m, text);
    } else if (sender == kReceiptSender) {
        // The text goes to the end of a copy of the list, and the copy is stored back, so earlier
        // receipts keep their place.
        m.setProperty(kReceiptsProperty, pendingReceipts(m) << text);
    } else {
        // Only one plain message is held: a second one that arrives before the flag is handled
        // replaces the first one's text.
        m.session.IncomingMessageText = text;
        m.session.IncomingMessageFlag = true;
    }
    reopenPatientList(m);
}

QStringList pendingReceipts(const core::Tmodul& m) { return m.property(kReceiptsProperty).toStringList(); }

QStringList takeReceipts(core::Tmodul& m)
{
    const QStringList names = pendingReceipts(m);
    // An invalid QVariant removes the property, so pendingReceipts returns an empty list until the
    // next receipt arrives.
    m.setProperty(kReceiptsProperty, QVariant());
    return names;
}

void reopenPatientList(core::Tmodul& m)
{
    // Any exception from checking or opening the list is swallowed, so a failed reopen never stops
    // message handling.
    try {
        if (!m.qpatients->isActive())
            m.qpatients->open();
    } catch (...) {
    }
}

}  // namespace messaging
