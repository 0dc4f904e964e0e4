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
    const fs::path path = fs::path(program_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
    const auto time = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mtime));
    fs::last_write_time(path, time);
}

std::string RunFixture::readLocal(const std::string& name) const
{
    std::ifstream in(fs::path(program_) / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool RunFixture::localExists(const std::string& name) const { return fs::exists(fs::path(program_) / name); }

std::string RunFixture::peBytes(const std::string& version, std::uint64_t padding)
{
    test::PeSpec spec;
    spec.version = *test::parseFileVersion(version);
    spec.padding = padding;
    const auto bytes = test::makePe(spec);
    return std::string(bytes.begin(), bytes.end());
}

void RunFixture::publish(const std::string& name, const std::string& data, std::time_t mtime,
                         const std::string& version)
{
    std::string member = name;
    for (char& c : member)
        if (c == '\\')
            c = '/';
    const fs::path archive = fs::path(server_) / "qv_1" / (toLower(member) + ".zip");
    fs::create_directories(archive.parent_path());
    test::ZipMember zipMember(member, data, 0100644);
    zipMember.dosTime = mtime;
    zipMember.extendedTime = static_cast<std::uint32_t>(mtime);
    test::writeZip(archive.string(), {zipMember});

    ChecksumAccumulator checksum;
    checksum.add(data.data(), data.size());
    manifest_.push_back(name + "|" + version + "|" + formatLocalTime(mtime) + "|"
                        + std::to_string(static_cast<long>(checksum.result())));
}

void RunFixture::writeManifest()
{
    std::string text;
    for (const auto& line : manifest_)
        text += *encodeCp1250(line) + "\r\n";
    test::writeBytes(server_ + "/qv_1/info.dat", text);
}

RunServices RunFixture::services()
{
    return RunServices{window_, files_, files_, files_, transfer_, transfer_, unzipper_, notes_, log_, signing_, cause_, progress_};
}

RunOutcome RunFixture::runUpdate()
{
    return UpdateRun(services(), program_).run();
}

std::map<std::string, std::string> RunFixture::snapshot(const std::vector<std::string>& skip) const
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(program_); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), program_).string();
        if (it->is_directory() && std::find(skip.begin(), skip.end(), relative) != skip.end()) {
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
