#pragma once

#include <QString>

namespace OsInfo {

// "Debian GNU/Linux 12 (bookworm) / Linux 6.1.0-18-amd64": distribution and kernel.
QString osName();
// Computer name as the network knows it, upper-cased.
QString computerName();
// Dotted IPv4 address of the first address the host-name lookup returns (falls back to the
// first non-loopback interface address, then 127.0.0.1).
QString ipAddress();
// Login name, upper-cased.
QString userName();
// Login name as it is.
QString loginName();

} // namespace OsInfo
