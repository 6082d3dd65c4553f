// Session: the program-wide values of one run (the logged-in user, the incoming station
// messages, the last appointment placed, the current account group).
#pragma once
#include <QString>
#include <QTime>

namespace core {

struct Session {
    QString CurrentUserName;
    QString CurrentUserDoctor;
    bool IncomingPatientFlag = false;
    QString IncomingPatientText;
    bool IncomingMessageFlag = false;
    QString IncomingMessageText;
    QTime LastAppointmentTime = QTime(0, 0);
    int LastAppointmentPlan = 0;
    int CurrentAccountGroup = 1;
};

}  // namespace core
