#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection_settings.h"
#include "signature_verifier.h"

namespace updater {

// The updater's settings, read once when the program starts.
struct Settings {
    ConnectionSettings connection;
    // The program that shows the release notes, started with the path;
    // empty for the updater's own notes window.
    std::string notesViewer;
    // The software maker's Ed25519 public keys: a release must be signed by
    // one of them. None: releases are taken unsigned, as before.
    std::vector<PublicKey> publicKeys;
};

// Settings that cannot be used. The message names the file (or the
// environment variable) and the key, never the password's value nor the
// proxy's credentials.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The environment variable that overrides each [connection] key.
inline constexpr const char* kEnvScheme = "UPDATER_SCHEME";
inline constexpr const char* kEnvHost = "UPDATER_HOST";
inline constexpr const char* kEnvPort = "UPDATER_PORT";
inline constexpr const char* kEnvPath = "UPDATER_PATH";
inline constexpr const char* kEnvUser = "UPDATER_USER";
inline constexpr const char* kEnvPassword = "UPDATER_PASSWORD";
inline constexpr const char* kEnvTls = "UPDATER_TLS";
inline constexpr const char* kEnvCaFile = "UPDATER_CAFILE";
inline constexpr const char* kEnvTimeout = "UPDATER_TIMEOUT";
inline constexpr const char* kEnvProxy = "UPDATER_PROXY";
// The environment variable that overrides [security] public_keys.
inline constexpr const char* kEnvPublicKeys = "UPDATER_PUBLIC_KEYS";

// Reads `iniPath` (updater.ini) and lets the environment override it.
//   [connection] scheme (ftp|https, ftp), host (required), port (1-65535;
//                21 for ftp, 443 for https), path (the folder that holds
//                qv_1/, "/"; with or without its closing "/"), user
//                ("Skarvel" for ftp; for https none: no authentication),
//                password (""), tls (off|try|require, try; ftp only: https
//                refuses off), cafile (a readable file; a relative path is
//                taken from the folder of the settings file), timeout
//                (seconds, 1-86400, 60), proxy (none, or http:// or
//                socks5h:// with an optional "user:password@" and
//                host:port; unset: the proxy the system names for the
//                scheme and host, see systemProxy)
//   [run]        notes_viewer (none: the updater's own window)
//   [security]   public_keys (base64 Ed25519 public keys, separated by commas,
//                blanks around each allowed; empty: none)
// Each UPDATER_* variable present in `environment` replaces its key, even
// when empty. A missing file is accepted when UPDATER_HOST gives the host.
// Throws SettingsError for a file that cannot be read, a line that cannot be
// read, an unknown section or key, a bad value or a missing host.
Settings loadSettings(const std::string& iniPath, const std::map<std::string, std::string>& environment);

// The variables of this process's environment.
std::map<std::string, std::string> processEnvironment();

}  // namespace updater
