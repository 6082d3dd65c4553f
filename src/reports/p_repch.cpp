// The report chooser.
#include "reports/p_repch.h"

#include "core/foundation/language.h"
#include "core/foundation/services.h"
#include "reports/p_statist.h"

#include <QGridLayout>
#include <QPushButton>

namespace reports {

// Lays five buttons out in a grid. The three report buttons each span both columns of rows 0 to 2,
// and Close shares row 3 with the narrow "..." designer button. Each button's clicked signal is
// wired to its own slot.
Tf_repch::Tf_repch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_repch"));
    setWindowTitle(core::Tr::tr("Reports"));
    setLayoutDirection(core::userDirection());
    btnPatients = new QPushButton(core::Tr::tr("Patients list"), this);
    btnPatients->setObjectName(QStringLiteral("btnPatients"));
    btnConsultations = new QPushButton(core::Tr::tr("Consultations list"), this);
    btnStatist = new QPushButton(core::Tr::tr("Statistics"), this);
    btnClose = new QPushButton(core::Tr::tr("Close", "report chooser"), this);
    btnDesign = new QPushButton(QStringLiteral("..."), this);
    btnDesign->setMaximumWidth(40);
    btnDesign->setToolTip(core::Tr::tr("Design the reports"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(btnPatients, 0, 0, 1, 2);
    grid->addWidget(btnConsultations, 1, 0, 1, 2);
    grid->addWidget(btnStatist, 2, 0, 1, 2);
    grid->addWidget(btnClose, 3, 0);
    grid->addWidget(btnDesign, 3, 1);
    connect(btnPatients, &QPushButton::clicked, this, &Tf_repch::btnPatientsClick);
    connect(btnConsultations, &QPushButton::clicked, this, &Tf_repch::btnConsultationsClick);
    connect(btnStatist, &QPushButton::clicked, this, &Tf_repch::btnStatistClick);
    connect(btnClose, &QPushButton::clicked, this, &Tf_repch::btnCloseClick);
    connect(btnDesign, &QPushButton::clicked, this, &Tf_repch::btnDesignClick);
}

void Tf_repch::btnPatientsClick()
{
    // No extra data is passed, so the list template sees only the shared report datasets.
    core::runReport(QStringLiteral("allpatients.fr3"), core::ReportAction::Preview, this);
}

void Tf_repch::btnConsultationsClick()
{
    core::runReport(QStringLiteral("alldetail.fr3"), core::ReportAction::Preview, this);
}

void Tf_repch::btnStatistClick() { openStatistics(this); }

// reject() closes the dialog with a Rejected result.
void Tf_repch::btnCloseClick() { reject(); }

// No template name is passed, because for the Design action Trepmodul::run ignores the name and
// opens the designer on the shared report as it stands.
void Tf_repch::btnDesignClick() { core::runReport(QString(), core::ReportAction::Design, this); }

}  // namespace reports
