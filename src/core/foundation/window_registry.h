// WindowRegistry: windows open the windows of other work areas by name through openers
// the work areas register at start, so no library depends sideways on another.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QWidget;

// Windows opened by name across work areas, their arguments and results:
//   "Tf_brow"        patient browser                          -> its modal result
//   "TF_RENDEZV"     appointment book                         -> its modal result
//   "Tf_accounts"    accounts and ledger                      -> its modal result
//   "Tf_doctor"      doctors registry (lives for the run)     -> its modal result
//   "Tf_ndetpati"    consultation record over the current row of PATIENTSD, which the
//                    caller has inserted or positioned; args {"mode": "new" | "view"};
//                    returns QDialog::Accepted when the user saved
//   "Tf_newp"        patient editor over the current row of qpatients, which the caller
//                    has inserted or put in edit mode; args {"readOnly": bool};
//                    returns QDialog::Accepted on OK
//   "Tf_patlist"     patient picker; returns QDialog::Accepted with qpatients on the
//                    patient picked
//   "Tf_allsik"      consultation history of the current patient
//   "Tf_docch"       doctor schedule chooser; args {"date": QDate}; on Accepted the
//                    result values are left in args' "result" map by the window's own API
//   "Tf_repch"       report chooser;  "Tf_weigth" weight and height chart;
//   "Tf_glass"       glasses;  "Tf_hamal" pregnancy follow-up;  "TF_extdata2" import grid
// A work area documents any further arguments next to its opener.

namespace core {

// Creates the window, runs it (usually modally, owned by parent), releases it and
// returns its modal result. args carries what the caller hands over (a mode, a number).
using WindowOpener = std::function<int(QWidget* parent, const QVariantMap& args)>;

void registerWindow(const QString& name, WindowOpener opener);
bool hasWindow(const QString& name);
// The names of every registered window, sorted.
QStringList registeredWindows();
// Opens the named window; returns -1 (and does nothing) when none is registered.
int openWindow(const QString& name, QWidget* parent, const QVariantMap& args = {});

}  // namespace core
