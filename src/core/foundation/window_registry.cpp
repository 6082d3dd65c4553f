// The window registry.
#include "core/foundation/window_registry.h"

#include <QHash>

namespace core {

namespace {
QHash<QString, WindowOpener>& openers()
{
    // The map is made at its first use, so work areas may register from static start-up code in
    // any order.
    static QHash<QString, WindowOpener> map;
    return map;
}
}  // namespace

// A second opener under the same name replaces the first one.
void registerWindow(const QString& name, WindowOpener opener) { openers().insert(name, std::move(opener)); }

bool hasWindow(const QString& name) { return openers().contains(name); }

QStringList registeredWindows()
{
    QStringList names = openers().keys();
    names.sort();
    return names;
}

int openWindow(const QString& name, QWidget* parent, const QVariantMap& args)
{
    auto it = openers().constFind(name);
    // A name registered with an empty opener counts as no opener and also gives -1.
    if (it == openers().constEnd() || !*it)
        return -1;
    return (*it)(parent, args);
}

}  // namespace core
