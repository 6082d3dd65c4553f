// Helpers of the core window tests: statements run on a test database, a script that
// answers every modal display, and typing into a control as a user does.
#pragma once
#include "core/foundation/modal.h"
#include "support/test_database.h"
#include "data/connection.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace windowtest {

// A connection of its own to a test database, for preparing rows and reading back what
// the windows stored.
class Db {
public:
    explicit Db(const QString& path)
    {
        m_db.setLocation(path);
        m_db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        m_db.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        m_db.open();
    }
    void exec(const QString& sql, const QVector<QVariant>& params = {}) { m_db.execute(sql, params); }
    // The first column of the one row a select returns (invalid when there is none).
    QVariant value(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = m_db.execute(sql, params);
        return row && !row->isEmpty() ? row->first() : QVariant();
    }
    QString text(const QString& sql, const QVector<QVariant>& params = {}) { return value(sql, params).toString(); }

private:
    data::Connection m_db;
};

// Answers each modal display with the first handler for its kind of dialog; message
// boxes are answered with messageAnswer and their texts kept. A dialog nobody expects
// fails the test.
class ModalScript {
public:
    ModalScript()
    {
        core::setModalRunner([this](QDialog& d) { return answer(d); });
    }
    ~ModalScript() { core::setModalRunner({}); }

    template <class D> void on(std::function<int(D&)> handler)
    {
        m_handlers.push_back([handler](QDialog& d) -> std::optional<int> {
            if (auto* typed = qobject_cast<D*>(&d))
                return handler(*typed);
            return std::nullopt;
        });
    }

    QStringList messages;
    QMessageBox::StandardButton messageAnswer = QMessageBox::Ok;

private:
    int answer(QDialog& d)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            messages << box->text();
            return messageAnswer;
        }
        for (const auto& h : m_handlers)
            if (const std::optional<int> r = h(d))
                return *r;
        ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
        return QDialog::Rejected;
    }
    std::vector<std::function<std::optional<int>(QDialog&)>> m_handlers;
};

// Types text into a control key by key.
inline void typeInto(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace windowtest
