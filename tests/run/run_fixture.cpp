#include "run_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "cp1250.h"
#include "file_checksum.h"
#include "file_times.h"
#include "pe_fixture.h"
#include "text_case.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;

namespace updater::testing {

RunFixture::RunFixture()
{
    fs::create_directories(program_);
    fs::create_directories(server_ + "/qv_1");
    transfer_ = FolderTransfer(server_);
}

RunFixture::~RunFixture() = default;

void RunFixture::writeLocal(const std::string& name, const std::string& data, std::time_t mtime)
{
    const fs::path path = test::fsPath(program_ + "/" + name);
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement. One still open could write its
    // data after last_write_time() and leave the current time on the file.
    std::ofstream(path, std::ios::binary) << data;
    const auto time = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mtime));
    fs::last_write_time(path, time);
}

std::string RunFixture::readLocal(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string; localExists() tells a missing file
    // from an empty one.
    std::ifstream in(test::fsPath(program_ + "/" + name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool RunFixture::localExists(const std::string& name) const { return fs::exists(test::fsPath(program_ + "/" + name)); }

bool RunFixture::localSpeltAs(const std::string& name) const
{
    // Each component is looked for among its folder's entries: on a file
    // system that ignores case, exists() would find any spelling.
    fs::path folder = test::fsPath(program_);
    for (const fs::path& component : test::fsPath(name)) {
        std::error_code error;
        bool found = false;
        // A missing folder, or a file in a folder's place, sets the error and yields no entries,
        // so the answer is false.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            found = found || it->path().filename() == component;
        if (!found)
            return false;
        folder /= component;
    }
    return true;
}

std::string RunFixture::peBytes(const std::string& version, std::uint64_t padding)
{
    test::PeSpec spec;
    spec.version = *test::parseFileVersion(version);
    spec.padding = padding;
    const auto bytes = test::makePe(spec);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// The archive of a published file below the server folder: its name in
// lower case with ".zip", "/" between folders.
fs::path archiveOf(const std::string& server, const std::string& member)
{
    return test::fsPath(server + "/qv_1/" + toLower(member) + ".zip");
}

std::string memberOf(const std::string& name)
{
    std::string member = name;
    for (char& c : member)
        if (c == '\\')
            c = '/';
    return member;
}

}  // namespace

// The archive's path is in lower case but the member inside keeps its spelling: "Dane\Nowy.dat"
// becomes qv_1/dane/nowy.dat.zip holding Dane/Nowy.dat, while the manifest line keeps the
// backslash.
void RunFixture::publish(const std::string& name, const std::string& data, std::time_t mtime,
                         const std::string& version)
{
    const std::string member = memberOf(name);
    const fs::path archive = archiveOf(server_, member);
    fs::create_directories(archive.parent_path());
    test::ZipMember zipMember(member, data, 0100644);
    zipMember.dosTime = mtime;
    // DOS times in a zip count in steps of two seconds, so an odd time such as kNewTime needs this
    // field to keep its last second.
    zipMember.extendedTime = static_cast<std::uint32_t>(mtime);
    test::writeZip(test::utf8Path(archive), {zipMember});
    manifest_.push_back(manifestLine(name, data, mtime, version));
}

std::string RunFixture::manifestLine(const std::string& name, const std::string& data, std::time_t mtime,
                                     const std::string& version)
{
    ChecksumAccumulator checksum;
    checksum.add(data.data(), data.size());
    return name + "|" + version + "|" + formatLocalTime(mtime) + "|"
           + std::to_string(static_cast<long>(checksum.result()));
}

// Finds out by creating the archive file and deleting it again, which destroys an archive already
// published under that name; call it before publish(), not after.
bool RunFixture::serverCanHold(const std::string& name) const
{
    const fs::path archive = archiveOf(server_, memberOf(name));
    fs::create_directories(archive.parent_path());
    const bool made = std::ofstream(archive, std::ios::binary).is_open();
    std::error_code ignored;
    fs::remove(archive, ignored);
    return made;
}

void RunFixture::writeManifest()
{
    std::string text;
    // Each line must be encodable in Windows-1250. The list is not emptied here, so a test clears
    // manifest_ before it publishes a second release.
    for (const auto& line : manifest_)
        text += *encodeCp1250(line) + "\r\n";
    test::writeBytes(server_ + "/qv_1/info.dat", text);
}

RunServices RunFixture::services()
{
    // files_ serves as file facts, file actions and durable files alike, so one list of changes
    // and one set of faults cover the whole run.
    return RunServices{window_, files_, files_, files_, transfer_, transfer_, unzipper_, notes_, log_, signing_, cause_, progress_};
}

RunOutcome RunFixture::runUpdate()
{
    return UpdateRun(services(), program_).run();
}

std::map<std::string, std::string> RunFixture::snapshot(const std::vector<std::string>& skip) const
{
    std::map<std::string, std::string> files;
    const fs::path program = test::fsPath(program_);
    for (auto it = fs::recursive_directory_iterator(program); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = test::utf8Path(it->path().lexically_relative(program));
        if (it->is_directory() && std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            // Without this the iterator would still descend into the skipped folder. The whole
            // relative path is compared, so "upd" does not leave out a folder of that name deeper
            // down.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            files[relative] = readLocal(relative);
    }
    return files;
}

std::vector<std::string> RunFixture::boxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : window_.boxes)
        texts.push_back(box.text);
    return texts;
}

}  // namespace updater::testing
