#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "folder_transfer.h"
#include "local_file_system.h"
#include "recording_log.h"
#include "recording_notes_viewer.h"
#include "recording_progress.h"
#include "recording_window.h"
#include "release_crypto.h"
#include "release_trust.h"
#include "temp_folder.h"
#include "unflushed_record_files.h"
#include "update_run.h"
#include "zip_extractor.h"

namespace updater::testing {

// A program folder and a server folder in a fresh temporary folder, and the
// means to publish releases into the one and run updates of the other.
class RunFixture : public ::testing::Test {
public:
    RunFixture();
    ~RunFixture() override;

    // A file of the program folder (or anywhere below the root, by relative path).
    void writeLocal(const std::string& name, const std::string& data, std::time_t mtime = kOldTime);
    std::string readLocal(const std::string& name) const;
    bool localExists(const std::string& name) const;
    // Whether the program folder holds the file or folder under exactly this
    // spelling ("/" between folders), where exists() ignores case.
    bool localSpeltAs(const std::string& name) const;
    // A client program with a version resource, as bytes.
    static std::string peBytes(const std::string& version, std::uint64_t padding = 0);

    // Publishes a file: its archive on the server and its manifest line.
    void publish(const std::string& name, const std::string& data, std::time_t mtime = kNewTime,
                 const std::string& version = "");
    // The manifest line publish() writes for the file.
    static std::string manifestLine(const std::string& name, const std::string& data, std::time_t mtime = kNewTime,
                                    const std::string& version = "");
    // Whether the server folder can hold the archive of `name` (a Windows
    // folder holds no name with "*" or "?").
    bool serverCanHold(const std::string& name) const;
    // A raw manifest line, written as given.
    void addManifestLine(const std::string& line) { manifest_.push_back(line); }
    // Writes info.dat (Windows-1250, CR LF) from the lines so far.
    void writeManifest();

    RunOutcome runUpdate();
    // The services of a run: the stand-ins below.
    RunServices services();

    // Every file below the program folder (relative name → content), leaving
    // out the given folders.
    std::map<std::string, std::string> snapshot(const std::vector<std::string>& skip = {"upd", "backup"}) const;

    std::vector<std::string> boxTexts() const;

    static constexpr std::time_t kOldTime = 1110200709;  // 2005-03-07, around 14:05
    static constexpr std::time_t kNewTime = 1262347509;  // 2010-01-01, around 12:05

    // Below the system's temporary folder: on Windows a path with its drive,
    // as the updater's own folder always is.
    test::TempFolder folder_{"update-run"};
    std::string root_ = folder_.root();
    std::string program_ = root_ + "/prog";
    std::string server_ = root_ + "/server";
    std::vector<std::string> manifest_;

    LocalFileSystem disk_;
    UnflushedRecordFiles records_;
    FaultyFileSystem files_{disk_, disk_, records_};
    ZipExtractor unzipper_;
    FolderTransfer transfer_{""};
    RecordingWindow window_;
    RecordingNotesViewer notes_;
    RecordingLog log_;
    FailureCause cause_;
    RecordingProgress progress_;
    OpenSslSignatureVerifier verifier_;
    OpenSslFileFingerprinter fingerprints_;
    // No key: signed releases are off unless a test sets keys.
    ReleaseTrust signing_{{}, verifier_, fingerprints_,
                            [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }};
};

}  // namespace updater::testing
