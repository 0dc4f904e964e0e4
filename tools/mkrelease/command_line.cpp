/*
 * Turns mkrelease's arguments into one of four actions (help, checksum, key generation,
 * publishing) and every outcome into an exit status. runMkrelease looks at the first argument to
 * pick the action. For publishing, parsePublishRequest checks the whole command line before
 * publish touches a path, a key or the clock. Problems travel as exceptions up to runMkrelease,
 * whose handlers choose the wording and the status. Results go to `out` and messages to `err`, so
 * a checksum or public key can be piped on its own.
 */
#include "command_line.h"

#include <chrono>
#include <exception>
#include <optional>

#include "key_file.h"
#include "publish_error.h"
#include "publisher.h"
#include "release_checksum.h"
#include "release_statement.h"
#include "run_error.h"
#include "signature_verifier.h"
#include "utf8_paths.h"

namespace updater {
namespace {

// Printed in full only for --help; usageError merely points to it. The limits and defaults it
// states are enforced in parsePublishRequest and publish, so a change there needs one here.
const char* const kUsage =
    "Usage: mkrelease SOURCE_DIR OUT_DIR\n"
    "       mkrelease --key PRIVATE_KEY_FILE [--sequence N] [--expires DAYS]\n"
    "                 SOURCE_DIR OUT_DIR\n"
    "       mkrelease keygen PRIVATE_KEY_FILE\n"
    "       mkrelease --checksum FILE\n"
    "       mkrelease --help\n"
    "\n"
    "Publishes every file below SOURCE_DIR (sub-folders included) as a release for\n"
    "the updater's FTP server, whose home OUT_DIR becomes:\n"
    "  OUT_DIR/qv_1/info.dat     one line per file, \"name|version|time stamp|checksum\",\n"
    "                            in Windows-1250 with CR LF line ends; a file in a\n"
    "                            sub-folder is named with \"\\\" (\"DATA\\X.DAT\")\n"
    "  OUT_DIR/qv_1/<name>.zip   one archive per file, its path in lower case\n"
    "                            (\"qv_1/data/x.dat.zip\"), holding the file alone\n"
    "                            with its modification time and permission bits\n"
    "\n"
    "Time stamps are local time: publish in the time zone of the clients.\n"
    "Nothing is written when a file cannot be published: a name the updater would\n"
    "skip or misread (\"|\", a double quotation mark, \"\\\", control characters,\n"
    "spaces at either end, a drive or parent folder, no Windows-1250 form), two\n"
    "names that are one in upper case, a symbolic link or special file.\n"
    "A client lacking more than 101 of the files cannot take the update: a larger\n"
    "release is published with a warning.\n"
    "\n"
    "Signed releases:\n"
    "  keygen PRIVATE_KEY_FILE  make an Ed25519 key pair: write the private key\n"
    "                    (PEM, mode 0600, never over an existing file) and print\n"
    "                    the public key, one line of base64, for the clients'\n"
    "                    [security] public_keys\n"
    "  --key PRIVATE_KEY_FILE  also write OUT_DIR/qv_1/info.sig, the release\n"
    "                    statement signed with the key: the size and SHA-256 of\n"
    "                    info.dat and of every archive\n"
    "  --sequence N      the release's sequence number (default: the time in UTC\n"
    "                    as yyyymmddhhmmss); never lower than a release before it\n"
    "  --expires DAYS    clients refuse the statement DAYS days from now\n"
    "\n"
    "  --checksum FILE   print the release checksum of FILE (0 to 99999)\n"
    "  --help            print this help\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (nothing or not all written),\n"
    "2 bad command line.\n";

int usageError(std::ostream& err, const std::string& message)
{
    err << "mkrelease: " << message << "\nTry 'mkrelease --help'.\n";
    return kExitUsage;
}

// A lone "-" counts as an ordinary argument, while "-x" and "--x" are options. A folder whose name
// starts with a dash has to be given as "./-x".
bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

// The longest --expires: a statement then outlives any key.
constexpr long kMaxExpiryDays = 36500;

// What the command line asks to publish.
struct PublishRequest {
    // SOURCE_DIR, then OUT_DIR: exactly two once parsePublishRequest has returned.
    std::vector<std::string> folders;
    // Empty for an unsigned release; the two fields below are then empty too.
    std::optional<std::string> keyFile;
    // When empty, publish derives the number from the current time.
    std::optional<std::uint64_t> sequence;
    // From 1 to kMaxExpiryDays; empty for a statement without an expiry date.
    std::optional<long> expiryDays;
};

// The value after option `arguments[i]`, moving `i` on to it.
const std::string& optionValue(const std::vector<std::string>& arguments, std::size_t& i)
{
    // Only a missing value is refused here. The next argument is taken even if it looks like an
    // option: "--key --sequence" names a key file called "--sequence".
    if (i + 1 == arguments.size())
        throw UsageError(arguments[i] + " needs a value");
    // With "--key K A B", `i` goes from 0 to 1 here and the caller's loop then steps to 2, so K is
    // not taken for a folder.
    return arguments[++i];
}

// Refuses a repeated option instead of letting the last one win. Both parameters deduce the same
// Value, so the caller must pass exactly the type the optional holds.
template <typename Value>
void setOnce(std::optional<Value>& option, Value value, const std::string& name)
{
    if (option)
        throw UsageError(name + " is given twice");
    option = std::move(value);
}

PublishRequest parsePublishRequest(const std::vector<std::string>& arguments)
{
    PublishRequest request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--key") {
            // `argument` refers to the element, not to the index, so it still names the option
            // after optionValue has moved `i`.
            setOnce(request.keyFile, optionValue(arguments, i), argument);
        } else if (argument == "--sequence") {
            const std::string& text = optionValue(arguments, i);
            const auto sequence = canonicalDecimal(text, kMaxReleaseSequence);
            if (!sequence)
                throw UsageError("--sequence takes a whole number from 0 to " + std::to_string(kMaxReleaseSequence) +
                                 " without leading zeros, not \"" + text + "\"");
            setOnce(request.sequence, *sequence, argument);
        } else if (argument == "--expires") {
            const std::string& text = optionValue(arguments, i);
            const auto days = canonicalDecimal(text, kMaxExpiryDays);
            // Zero is within canonicalDecimal's range, so it needs its own test.
            if (!days || *days == 0)
                throw UsageError("--expires takes a whole number of days from 1 to " +
                                 std::to_string(kMaxExpiryDays) + ", not \"" + text + "\"");
            setOnce(request.expiryDays, static_cast<long>(*days), argument);
        } else if (isOption(argument)) {
            throw UsageError("unknown option " + argument);
        } else {
            request.folders.push_back(argument);
        }
    }
    // Tested after the loop, so that the options may come in any order: "--sequence 5 --key K A B"
    // is accepted.
    if (!request.keyFile && (request.sequence || request.expiryDays))
        throw UsageError("--sequence and --expires go with --key");
    if (request.folders.size() != 2)
        throw UsageError("expected SOURCE_DIR and OUT_DIR");
    return request;
}

int publish(const PublishRequest& request, std::ostream& err)
{
    const std::filesystem::path source = pathFromUtf8(request.folders[0]);
    const std::filesystem::path out = pathFromUtf8(request.folders[1]);
    // Without a key neither the clock nor a signing structure is needed.
    if (!request.keyFile) {
        publishRelease(source, out, err);
        return kExitSuccess;
    }
    // Read once, so that the default sequence number and the expiry count from the same second.
    const UtcSeconds now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // The key is loaded before publishRelease starts, so an unusable key file stops the run before
    // any release work.
    ReleaseSigning signing{loadKeyFile(pathFromUtf8(*request.keyFile), err),
                           request.sequence.value_or(sequenceOfMoment(now)), std::nullopt};
    // Days are spans of 86400 seconds: "--expires 1" ends exactly 24 hours after `now`, not at
    // midnight.
    if (request.expiryDays)
        signing.expires = now + std::chrono::days{*request.expiryDays};
    publishRelease(source, out, err, &signing);
    return kExitSuccess;
}

int keygen(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // The option test keeps "keygen --help" from making a key file named "--help".
    if (arguments.size() != 2 || isOption(arguments[1]))
        return usageError(err, "keygen takes one file, the private key's");
    const std::filesystem::path file = pathFromUtf8(arguments[1]);
    // The public key is printed only once the private key has been written; if that fails, the
    // exception leaves `out` empty.
    const PublicKey key = makeKeyFile(file);
    out << publicKeyToBase64(key) << "\n" << std::flush;
    err << "mkrelease: the private key is in " << pathInMessages(file)
        << "; keep it secret. Give the clients the public key above ([security] public_keys).\n";
    return kExitSuccess;
}

}  // namespace

// The action words count only in first place. A source folder named "keygen" must be written
// "./keygen", and "--help" after a folder is an unknown option.
int runMkrelease(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        if (!arguments.empty() && arguments[0] == "--help") {
            if (arguments.size() != 1)
                return usageError(err, "--help takes no arguments");
            out << kUsage;
            return kExitSuccess;
        }
        if (!arguments.empty() && arguments[0] == "--checksum") {
            if (arguments.size() != 2)
                return usageError(err, "--checksum takes one file");
            out << releaseChecksum(arguments[1]) << "\n" << std::flush;
            return kExitSuccess;
        }
        if (!arguments.empty() && arguments[0] == "keygen")
            return keygen(arguments, out, err);
        return publish(parsePublishRequest(arguments), err);
    } catch (const UsageError& error) {
        return usageError(err, error.what());
    } catch (const PublishError& error) {
        // Making a key and publishing both fail with PublishError, so the first argument decides
        // which of them the message says did not happen.
        if (!arguments.empty() && arguments[0] == "keygen")
            err << "mkrelease: no key made: " << error.what() << "\n";
        else
            err << "mkrelease: nothing published:\n" << error.what() << "\n";
        return kExitRefused;
    } catch (const RunError& error) {
        err << "mkrelease: " << error.description() << "\n";
        // Handlers are tried in order, so the general std::exception one has to stay last, or it
        // would take derived types from those above.
        return kExitRefused;
    } catch (const std::exception& error) {
        err << "mkrelease: " << error.what() << "\n";
        return kExitRefused;
    }
}

}  // namespace updater
