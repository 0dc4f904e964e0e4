#pragma once

#include <string>

namespace updater {

// One command text of the transfer control, taken apart.
struct FtpCommand {
    enum class Verb { Dir, Get };

    Verb verb = Verb::Dir;
    // The remote folder (DIR) or file (GET) as given, "\" turned into "/".
    std::string remotePath;
    // GET only: the local path between the double quotation marks.
    std::string localPath;
};

// Reads "DIR <folder>" or "GET <remote> \"<local path>\"" (the verb in either
// case; blanks around the parts are passed over; a local path without blanks
// may stand without quotation marks). "DIR" alone lists the login folder.
// Throws RunError(TransferFailed) naming the text when it is no such command,
// when a part is missing or when it holds a control character.
FtpCommand parseFtpCommand(const std::string& text);

// The command as text, the way parseFtpCommand reads it: "DIR <folder>" or
// "GET <remote> \"<local path>\"".
std::string formatFtpCommand(const FtpCommand& command);

// A command built from its parts, checked as parseFtpCommand checks a text
// (no control character; a GET names a remote file and a local path), its
// remote path with "\" turned into "/". Its local path needs no quoting, so
// it may hold a double quotation mark. Throws RunError(TransferFailed)
// naming the command's text.
FtpCommand checkedFtpCommand(FtpCommand command);

// The path part of the command's URL: "/" followed by the remote path with
// each segment percent-encoded (UTF-8 bytes; letters, digits and "-._~" stay
// as they are). A folder to list always ends with "/", so that it is listed.
std::string encodeRemotePath(const std::string& remotePath, FtpCommand::Verb verb);

}  // namespace updater
