// Fixture of the accounting tests: a fresh practice database with a started data module,
// a scripted modal seam (message boxes are recorded and answered, the two entry dialogs
// run a script), recorded report runs, and accounts and ledger rows written straight to
// the database.
#pragma once
#include "accounting/p_accounts.h"
#include "accounting/p_newacc.h"
#include "accounting/p_newtran.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/connection.h"
#include "data/field.h"
#include "support/test_database.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QMessageBox>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace acctest {

struct Totals {
    QVariant debit, credit, balance;
};

class AccountingFixture : public ::testing::Test {
protected:
    void SetUp() override { start(testsupport::freshPracticeDatabase()); }

    void start(const QString& path)
    {
        m.reset();
        dbPath = path;
        m = testsupport::startModul(path);
        core::setModalRunner([this](QDialog& d) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                messages << box->text();
                return messageAnswer;
            }
            if (auto* a = qobject_cast<accounting::Tf_newacc*>(&d); a && onAccount)
                return onAccount(*a);
            if (auto* t = qobject_cast<accounting::Tf_newtran*>(&d); t && onTransaction)
                return onTransaction(*t);
            return QDialog::Rejected;
        });
        core::setReportRunner([this](const QString& file, core::ReportAction action, QWidget*) {
            reports << QStringLiteral("%1:%2").arg(file).arg(int(action));
        });
    }

    int messageAnswer = QMessageBox::Ok;

    void TearDown() override
    {
        core::setModalRunner({});
        core::setReportRunner({});
    }

    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = m->master->execute(sql, params);
        return row ? row->at(0) : QVariant();
    }

    void addAccount(const QString& accno, int group, const QString& name)
    {
        m->master->execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME) values (?, ?, ?)"),
                           {accno, group, name});
    }

    // A ledger row written straight to the table (an invalid amount stays empty).
    int addTransaction(const QString& accno, const QVariant& debit, const QVariant& credit,
                       const QString& descr = {}, const QDate& date = QDate(2024, 1, 10))
    {
        const int id = ++lastId;
        m->master->execute(QStringLiteral("insert into UPDTRANS (ID, ACCNO, DEBIT, CREDIT, DESCR, TDATE) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {id, accno, debit, credit, descr.isNull() ? QVariant() : QVariant(descr),
                            data::wallClock(date)});
        return id;
    }

    Totals totals(const QString& accno)
    {
        const auto row = m->master->execute(
            QStringLiteral("select DEBIT, CREDIT, BALANCE from ACCOUNTS where ACCNO = ?"), {accno});
        return row ? Totals{row->at(0), row->at(1), row->at(2)} : Totals{};
    }

    // Totals as text "debit / credit / balance", an empty value shown as "-".
    std::string shown(const QString& accno)
    {
        const Totals t = totals(accno);
        const auto n = [](const QVariant& v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'g', 15); };
        return QStringLiteral("%1 / %2 / %3").arg(n(t.debit), n(t.credit), n(t.balance)).toStdString();
    }

    // Rows of a grid's model once it has taken in every row (as scrolling does).
    static int allRows(QAbstractItemModel* model)
    {
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }

    // The dialog script: types an amount (nullopt: leaves the box alone) and answers.
    void answerTransaction(std::optional<QString> amount, int answer = QDialog::Accepted,
                           std::function<void(accounting::Tf_newtran&)> more = {})
    {
        onTransaction = [this, amount, answer, more](accounting::Tf_newtran& t) {
            t.FormShow();
            if (amount) {
                t.amountEdit()->setText(*amount);
                emit t.amountEdit()->amountEdited();
            }
            if (more)
                more(t);
            seenAmountColumn = t.amountColumn();
            seenTitle = t.windowTitle();
            if (answer == QDialog::Accepted) {
                t.OkClick();
                return t.result();
            }
            return answer;
        };
    }

    std::unique_ptr<core::Tmodul> m;
    QString dbPath;
    QStringList messages;
    QStringList reports;
    QString seenAmountColumn;
    QString seenTitle;  // the transaction dialog's
    std::function<int(accounting::Tf_newacc&)> onAccount;
    std::function<int(accounting::Tf_newtran&)> onTransaction;
    int lastId = 5000;
};

}  // namespace acctest
