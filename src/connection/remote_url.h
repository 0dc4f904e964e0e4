#pragma once

#include <string>

namespace updater {

// The ftp:// URL of a command: the host (a name, an IPv4 address or an IPv6
// address with or without brackets), the port and an already encoded path
// (see encodeRemotePath). The account never goes into the URL. Throws
// RunError(ServerUnreachable) naming the host when it is empty or no valid
// host name, or when the port lies outside 1-65535.
std::string remoteUrl(const std::string& host, int port, const std::string& encodedPath);

}  // namespace updater
