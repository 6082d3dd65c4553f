// WindowRegistry: windows open the windows of other work areas by name through openers
// the work areas register at start, so no library depends sideways on another.
#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace core {

// Creates the window, runs it (usually modally, owned by parent), releases it and
// returns its modal result. args carries what the caller hands over (a mode, a number).
using WindowOpener = std::function<int(QWidget* parent, const QVariantMap& args)>;

void registerWindow(const QString& name, WindowOpener opener);
bool hasWindow(const QString& name);
// Opens the named window; returns -1 (and does nothing) when none is registered.
int openWindow(const QString& name, QWidget* parent, const QVariantMap& args = {});

}  // namespace core
