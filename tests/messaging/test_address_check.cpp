// The server's address check: the practice's own network (loopback, private ranges,
// link-local) is served, every other address is not.
#include "messaging/address_check.h"

#include <gtest/gtest.h>

TEST(AddressCheck, ServesOnlyThePracticesOwnNetwork)
{
    struct Case {
        const char* address;
        bool served;
    };
    const Case cases[] = {
        // loopback
        {"127.0.0.1", true}, {"127.0.0.2", true}, {"127.255.255.254", true}, {"::1", true},
        {"::ffff:127.0.0.1", true},
        // private ranges
        {"10.0.0.1", true}, {"10.255.255.255", true}, {"172.16.0.1", true}, {"172.31.255.254", true},
        {"192.168.0.10", true}, {"192.168.255.1", true}, {"::ffff:192.168.1.5", true}, {"::ffff:10.1.2.3", true},
        {"fd12:3456:789a::1", true}, {"fc00::1", true},
        // link-local
        {"169.254.0.1", true}, {"169.254.255.254", true}, {"fe80::1", true}, {"fe80::1%1", true},
        {"febf::1", true}, {"::ffff:169.254.3.4", true},
        // public and other
        {"8.8.8.8", false}, {"1.1.1.1", false}, {"172.15.255.255", false}, {"172.32.0.1", false},
        {"192.167.255.255", false}, {"192.169.0.1", false}, {"169.253.1.1", false}, {"11.0.0.1", false},
        {"100.64.0.1", false}, {"224.0.0.1", false}, {"255.255.255.255", false}, {"0.0.0.0", false},
        {"2001:4860:4860::8888", false}, {"2a00:1450::1", false}, {"fec0::1", false}, {"ff02::1", false},
        {"::", false}, {"::ffff:8.8.8.8", false}, {"::ffff:172.32.0.1", false},
    };
    for (const Case& c : cases) {
        // Names the failing literal in the test output, since one loop covers every case.
        SCOPED_TRACE(c.address);
        const QHostAddress address(QString::fromLatin1(c.address));
        // Guards the table itself: a literal that failed to parse would be a null address and
        // would pass every false case without testing anything.
        ASSERT_FALSE(address.isNull());
        EXPECT_EQ(messaging::isPracticeAddress(address), c.served);
    }
    // A null address is expected to be refused too.
    EXPECT_FALSE(messaging::isPracticeAddress(QHostAddress()));
}
