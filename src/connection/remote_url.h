#pragma once

#include <string>

#include "connection_settings.h"

namespace updater {

// The ftp:// or https:// URL of a command: the host (a name, an IPv4 address
// or an IPv6 address with or without brackets), the port and an already
// encoded path (see encodeRemotePath). The account never goes into the URL.
// Throws RunError(ServerUnreachable) naming the host when it is empty or no
// valid host name, or when the port lies outside 1-65535.
std::string remoteUrl(Scheme scheme, const std::string& host, int port, const std::string& encodedPath);

// The ftp:// URL (see above).
inline std::string remoteUrl(const std::string& host, int port, const std::string& encodedPath)
{
    return remoteUrl(Scheme::Ftp, host, port, encodedPath);
}

// A remote path below the server's folder that holds the release: "/" gives
// the path as it is; "/pub/updates/" puts "pub/updates/" before it.
std::string underRemoteFolder(const std::string& folder, const std::string& remotePath);

}  // namespace updater
