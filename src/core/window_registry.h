// WindowRegistry: the core windows open the work areas' windows by name through
// factories the work areas register at start, so the core depends on none of them.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace core {

// Creates the window, runs it (usually modally, owned by parent) and releases it.
using WindowOpener = std::function<void(QWidget* parent)>;

void registerWindow(const QString& name, WindowOpener opener);
bool hasWindow(const QString& name);
// Opens the named window; returns false (and does nothing) when none is registered.
bool openWindow(const QString& name, QWidget* parent);

}  // namespace core
