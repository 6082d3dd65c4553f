// Which peers the message server talks to: the practice's own network only.
#pragma once
#include <QHostAddress>

namespace messaging {

// True for loopback, the private ranges (10/8, 172.16/12, 192.168/16, IPv6 unique local
// fc00::/7) and link-local addresses (169.254/16, fe80::/10), IPv4 also when written as
// an IPv4-mapped IPv6 address. Everything else, the unspecified address included, is not
// the practice's own network.
bool isPracticeAddress(const QHostAddress& address);

}  // namespace messaging
