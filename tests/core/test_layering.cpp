// The includes of the core run one way: a folder includes only itself and the folders below
// it, in the order docs/architecture.md gives; the data layer includes nothing of the core.
#include "build_paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// From the bottom up.
const QStringList kFloors = {QStringLiteral("foundation"), QStringLiteral("access"),       QStringLiteral("patient_search"),
                             QStringLiteral("audit"),      QStringLiteral("widgets"),     QStringLiteral("grids"),
                             QStringLiteral("data_module"),
                             QStringLiteral("duplicates"), QStringLiteral("backup"),      QStringLiteral("schema"),
                             QStringLiteral("administration"), QStringLiteral("home")};

// Every `#include "core/FOLDER/..."` of the sources under `dir`, as "file: FOLDER".
QStringList coreIncludes(const QString& dir)
{
    static const QRegularExpression include(QStringLiteral("^#include \"core/([a-z_]+)/"),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();)
            found << it.filePath().mid(dir.size() + 1) + QStringLiteral(": ") + m.next().captured(1);
    }
    return found;
}

}  // namespace

TEST(Layering, CoreFoldersIncludeOnlyThemselvesAndTheFoldersBelow)
{
    const QString core = QStringLiteral(VANDOR_SOURCE_DIR "/src/core");
    QStringList upward;
    const QStringList includes = coreIncludes(core);
    ASSERT_FALSE(includes.isEmpty());
    for (const QString& line : includes) {
        const QString folder = line.section(QLatin1Char('/'), 0, 0);
        const QString target = line.section(QStringLiteral(": "), 1);
        const int from = int(kFloors.indexOf(folder)), to = int(kFloors.indexOf(target));
        if (from < 0 || to < 0 || to > from)
            upward << line;
    }
    EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, TheDataLayerIncludesNothingOfTheCore)
{
    EXPECT_TRUE(coreIncludes(QStringLiteral(VANDOR_SOURCE_DIR "/src/data")).isEmpty());
}
