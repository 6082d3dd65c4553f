// Stored links and opening them.
#include "core/widgets/links.h"

#include <QDesktopServices>

namespace core {

std::function<bool(const QUrl&)> linkOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

// Blank text gives an empty QUrl; a one-letter scheme, as in "C:\notes.txt", fails the size test
// and becomes a local file path.
QUrl linkUrl(const QString& stored)
{
    const QString t = stored.trimmed();
    if (t.isEmpty())
        return {};
    const QUrl url(t);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(t);
}

bool openLink(const QString& stored)
{
    const QUrl url = linkUrl(stored);
    // Empty or invalid URLs and an unset linkOpener give false without opening anything.
    return url.isValid() && !url.isEmpty() && linkOpener && linkOpener(url);
}

}  // namespace core
