#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "connection_settings.h"
#include "download_limits.h"
#include "part_record.h"
#include "transfer_state.h"

namespace updater {

class SharedDownload;

// One command as the control hands it to the transfer worker: everything curl
// needs, copied, so that the two threads share nothing but the partial file.
struct TransferJob {
    unsigned serial = 0;           // tells this command's reports from older ones
    std::string url;               // ftp:// or https://host:port/encoded-path
    Scheme scheme = Scheme::Ftp;
    bool listing = false;          // DIR: the data is the listing, kept as text
    bool headOnly = false;         // HTTPS probe: the headers alone, no data
    // FTP GET of a file the folder's listing shows small: its size, which
    // stands for SIZE (not asked); -1 for any other command.
    std::int64_t knownSize = -1;
    std::string user;
    std::string password;
    TlsMode tls = TlsMode::Try;
    ProxySetting proxy;            // none: straight to the server
    std::string caInfo;            // empty: none
    std::string caPath;            // empty: none
    int timeoutSeconds = 60;
    std::shared_ptr<SharedDownload> download;  // GET: the file being written
    DownloadLimits limits;         // GET: what it may receive
    // A GET into a part (SharedDownload::keepable): the part it continues,
    // when it continues one, else a record begun afresh from the server's
    // size and modification time (FTP) or ETag and Last-Modified (HTTPS).
    std::optional<PartRecord> continues;
    PartRecord fresh;              // remote, sha256 and started of a new part
};

// How a command ended on the worker: curl's result and what stands behind it.
struct TransferOutcome {
    CURLcode result = CURLE_OK;
    int replyCode = 0;             // the server's last complete reply, or HTTP status (0: none)
    std::string replyText;
    std::string curlText;          // curl's error buffer
    std::string localError;        // why the data was refused or not written
    bool connected = false;        // a TCP connection to the server was made
    int proxyCode = 0;             // an HTTP proxy's reply to CONNECT (0: none)
    std::string listing;           // DIR: the whole listing
    std::int64_t received = 0;     // GET: bytes written (a part's included)
    bool dataSeen = false;         // data arrived in this command
    std::int64_t total = -1;       // GET: the size the server announced, -1 unknown
    bool overLimit = false;        // GET: stopped for growing past its cap
    // GET into a part: the server's file is not the one the part was begun
    // from (another size, time or validator); the part must go.
    bool partStale = false;
};

// What the worker tells the control about a command. Called on the worker's
// thread: an implementation only hands the report over to the control's
// thread. The reports of one command come in this order: states, logged in
// (at most once), progress, and last its end.
class TransferReports {
public:
    virtual ~TransferReports() = default;
    virtual void stateReached(unsigned serial, TransferState state) = 0;
    // Logged in (or the kept login taken up): the command's requests go out.
    virtual void loggedIn(unsigned serial) = 0;
    // GET data has arrived: at most about ten times a second.
    virtual void progressed(unsigned serial, std::int64_t received, std::int64_t total) = 0;
    // The command has ended on the worker; a GET's file is written but not
    // yet in place.
    virtual void ended(unsigned serial, TransferOutcome outcome) = 0;
};

}  // namespace updater
