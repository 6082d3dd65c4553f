// A practice database with the report module started over the shipped templates, and
// every dialog answered by script: previews lay out all their pages and keep them,
// message boxes are recorded and answered with m_reply, any dialog goes to m_answer
// when it is set.
#pragma once
#include "build_paths.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "reports/p_repmodul.h"
#include "reports/report_preview.h"
#include "support/test_database.h"

#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>

namespace reports::testing {

inline QString templatesFolder() { return QStringLiteral(VANDOR_SOURCE_DIR "/templates"); }

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_modul = testsupport::startModul(testsupport::freshPracticeDatabase());
        m_rep = std::make_unique<Trepmodul>();
        Trepmodul::setProgramFolder(templatesFolder());
        core::setReportRunner([](const QString& f, core::ReportAction a, QWidget* p) { repmodul->run(f, a, p); });
        core::setModalRunner([this](QDialog& d) {
            m_dialogs << d.objectName();
            if (auto* preview = qobject_cast<Tf_preview*>(&d)) {
                preview->finishPreparing();
                m_shown = preview->prepared();
            }
            auto* box = qobject_cast<QMessageBox*>(&d);
            if (box)
                m_messages << box->text();
            if (m_answer)
                return m_answer(d);
            return box ? m_reply : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        core::setModalRunner({});
        core::setReportRunner({});
        m_rep.reset();
        Trepmodul::setProgramFolder({});
    }

    void exec(const QString& sql, const QVector<QVariant>& params = {}) { m_modul->master->execute(sql, params); }

    std::unique_ptr<core::Tmodul> m_modul;
    std::unique_ptr<Trepmodul> m_rep;
    QStringList m_dialogs;
    QStringList m_messages;
    int m_reply = int(QDialog::Rejected);  // the button message boxes are answered with
    std::function<int(QDialog&)> m_answer;
    PreparedReport m_shown;
};

}  // namespace reports::testing
