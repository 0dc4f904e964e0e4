#pragma once

#include "run_state.h"

namespace updater {

// The phases of an update run, in the order the run calls them. Each works on
// the whole selection before the next starts; each may end the run by
// throwing RunEnd. Which error regime they run under is the run's choice.

// Preparation: the client program and its version.
void checkClientProgram(RunState& run);
// Preparation: the staging folder emptied, the manifest fetched.
void emptyStagingAndFetchManifest(RunState& run);
// With keys configured: the signed release statement fetched and checked
// against the keys, the clock, the release installed last and the fetched
// manifest, before the manifest is read.
void verifyReleaseStatement(RunState& run);
// Manifest reading, file selection and the client version gate.
void selectFiles(RunState& run);
// One archive per selected file into the staging folder; the transfers stop.
void downloadArchives(RunState& run);
// No transfer follows: the transfer control is cancelled, the poll timer
// stopped.
void stopTransfers(RunState& run);
// With a verified statement: the archive of `entry` is the one the
// statement names, by size and SHA-256.
void checkSignedArchive(RunState& run, const UpdateEntry& entry);
// Underscore copies, unpacking and checksum verification.
void unpackAndVerify(RunState& run);
// The journal of the apply written, before anything is destroyed.
void beginApply(RunState& run);
// Each current file kept in the backup folder and deleted, with the access
// prompt while one stays; a Cancel there puts back what was deleted.
void backUpCurrentFiles(RunState& run);
// Each new file moved into the program folder.
void installNewFiles(RunState& run);
// Undoes an installation that failed; throws RunError when a move fails.
void rollBack(RunState& run);
// Scratch and staging emptied, the installation put on disk and its journal
// removed, completion reported, release notes shown, window closed.
void cleanUpAndComplete(RunState& run);

}  // namespace updater
