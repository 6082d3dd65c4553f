// The address check of the message server.
#include "messaging/address_check.h"

#include <QPair>

namespace messaging {

namespace {

bool isPracticeIPv4(quint32 a)
{
    // Each test builds the network address from its text, and bits is the prefix length of that
    // range.
    const auto in = [a](const char* net, int bits) {
        return QHostAddress(a).isInSubnet(QHostAddress(QString::fromLatin1(net)), bits);
    };
    return in("127.0.0.0", 8) || in("10.0.0.0", 8) || in("172.16.0.0", 12) || in("192.168.0.0", 16) ||
           in("169.254.0.0", 16);
}

}  // namespace

bool isPracticeAddress(const QHostAddress& address)
{
    if (address.isNull())
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);  // also unwraps ::ffff:a.b.c.d
    if (isV4)
        return isPracticeIPv4(v4);
    // An address that is neither IPv4 nor IPv6 is refused.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    // The comparison uses a copy without the scope id, so a scoped link-local address such as
    // fe80::1%eth0 is judged by its bits alone. The caller's address is not changed.
    QHostAddress bare = address;
    bare.setScopeId(QString());
    return bare == QHostAddress(QHostAddress::LocalHostIPv6) ||
           bare.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7) ||
           bare.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10);
}

}  // namespace messaging
