// The engine login a program user's name gives: the name itself where the engine takes it
// as it is, else a fixed form from a digest, the same at every station and every start.
#include "core/access/engine_users.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QRegularExpression kDigestForm(QStringLiteral("^VU_[A-Z2-7]{26}$"));

TEST(EngineUserName, PlainNamesAreThemselvesAndEveryOtherNameADigestFormTheEngineTakes)
{
    struct Case {
        const char* name;
        const char* plain;  // the login when the name is its own, else null
    };
    const Case cases[] = {
        {"desk", "DESK"},
        {"  Dr_Nour2 ", "DR_NOUR2"},
        {"maximum_segment", "MAXIMUM_SEGMENT"},  // a word the engine does not reserve
        {"admin", nullptr},
        {"USER", nullptr},
        {"select", nullptr},
        {"سلمى", nullptr},
        {"Amal Haddad", nullptr},  // a blank inside
        {"2nd", nullptr},          // a digit first
        {"vu_desk", nullptr},      // the digest form's own beginning
        {"عمر_2", nullptr},
    };
    QStringList logins;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString login = core::engineUserName(name);
        if (c.plain)
            EXPECT_EQ(login, QLatin1String(c.plain)) << c.name;
        else
            EXPECT_TRUE(kDigestForm.match(login).hasMatch()) << c.name << " -> " << login.toStdString();
        // Letter case and the blanks around the name do not count.
        EXPECT_EQ(core::engineUserName(QStringLiteral(" %1 ").arg(name.toLower())), login) << c.name;
        EXPECT_LE(login.size(), 31) << c.name;
        logins << login;
    }
    logins.removeDuplicates();
    EXPECT_EQ(logins.size(), int(std::size(cases)));
    EXPECT_EQ(core::engineUserName(QStringLiteral("  ")), QString());
}

}  // namespace
