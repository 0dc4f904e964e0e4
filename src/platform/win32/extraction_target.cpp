#include "extraction_target.h"

#include <windows.h>

#include <cstdio>
#include <ctime>

#include "background_flush.h"
#include "name_randomness.h"
#include "path_names.h"
#include "win32_files.h"

namespace updater::ziplib {

namespace {

SystemError lastError()
{
    return SystemError{GetLastError()};
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file time of a member's time. A DOS time is local time: libzip made a
// moment of it with the C library's mktime, whose idea of the zone may not
// be Windows' (it reads TZ in a form of its own); its localtime gives the
// DOS fields back, which Windows then turns into UTC by the zone's rules at
// that date.
std::optional<FILETIME> fileTimeOf(const MemberTime& time)
{
    if (!time.fromDosTime)
        return win32::fileTimeOf(time.moment);
    std::tm fields{};
    const std::time_t moment = time.moment;
    if (localtime_s(&fields, &moment) != 0)
        return std::nullopt;
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(fields.tm_year + 1900);
    local.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    local.wDay = static_cast<WORD>(fields.tm_mday);
    local.wHour = static_cast<WORD>(fields.tm_hour);
    local.wMinute = static_cast<WORD>(fields.tm_min);
    local.wSecond = static_cast<WORD>(fields.tm_sec);
    SYSTEMTIME universal{};
    FILETIME result{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &result))
        return std::nullopt;
    return result;
}

}  // namespace

struct ExtractionTarget::State {
    std::string target;       // the target folder, as found on disk
    std::string folder;       // the folder reached so far
    win32::Handle staged;
    std::string stagedPath;   // empty once renamed into place
};

ExtractionTarget::ExtractionTarget(const std::string& folder) : state_(std::make_unique<State>())
{
    if (const std::optional<SystemError> error = whyNotAFolder(folder))
        throw systemFailure(UnzipStatus::WriteFailed, folder, *error);
    state_->target = folder;
    state_->folder = folder;
}

ExtractionTarget::~ExtractionTarget()
{
    state_->staged.close();
    if (!state_->stagedPath.empty())
        DeleteFileW(win32::longPath(state_->stagedPath).c_str());
}

void ExtractionTarget::createStagedFile()
{
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".unzip-%08x", static_cast<unsigned>(randomNameNumber()));
        const std::string path = joined(state_->target, name);
        // CREATE_NEW fails on any entry of that name, a link included. The
        // file can be renamed while the background flush still holds it.
        state_->staged = win32::Handle(CreateFileW(win32::longPath(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (state_->staged.valid()) {
            state_->stagedPath = path;
            return;
        }
        error = GetLastError();
    }
    throw systemFailure(UnzipStatus::WriteFailed, "utworzenie pliku tymczasowego", SystemError{error});
}

void ExtractionTarget::write(const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!WriteFile(state_->staged.get(), data, piece, &written, nullptr) || written == 0) {
            const SystemError error = written == 0 && GetLastError() == ERROR_SUCCESS ? SystemError{ERROR_WRITE_FAULT}
                                                                                      : lastError();
            if (isDiskFull(error))
                throw DiskFull{error};
            throw systemFailure(UnzipStatus::WriteFailed, "zapis", error);
        }
        data += written;
        size -= written;
    }
}

void ExtractionTarget::enterSubFolder(const std::string& name)
{
    const std::string path = resolveIgnoringCase(joined(state_->folder, name));
    std::optional<DWORD> attributes = win32::attributesOf(path);
    if (!attributes) {
        if (!CreateDirectoryW(win32::longPath(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw systemFailure(UnzipStatus::WriteFailed, "utworzenie folderu " + name, lastError());
        attributes = win32::attributesOf(path);
        if (!attributes)
            throw systemFailure(UnzipStatus::WriteFailed, name, lastError());
    }
    const std::string onDisk = splitLastComponent(path).second;
    // A symbolic link, a junction or a mount point could lead out of the
    // target folder: none is ever followed.
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw Failure{UnzipStatus::UnsafeName, onDisk + ": to dowiązanie symboliczne"};
    if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw systemFailure(UnzipStatus::WriteFailed, onDisk, SystemError{ERROR_DIRECTORY});
    state_->folder = path;
}

void ExtractionTarget::commit(const std::string& name, std::optional<std::uint32_t>,
                              std::optional<MemberTime> modified)
{
    // An existing file keeps its own name, whatever the case of the member's.
    const std::string destination = resolveIgnoringCase(joined(state_->folder, name));
    if (modified) {
        const std::optional<FILETIME> time = fileTimeOf(*modified);
        if (time && !SetFileTime(state_->staged.get(), nullptr, nullptr, &*time))
            throw systemFailure(UnzipStatus::WriteFailed, "ustawienie czasu modyfikacji", lastError());
    }
    // Renamed while still open (it was opened to let that happen); then it
    // goes to disk on the background flush's thread while the next one is
    // unpacked. The flush of the file system before the journal goes waits
    // for it, as the one of the whole file system does on POSIX.
    if (const std::optional<SystemError> error = renameReplacing(state_->stagedPath, destination))
        throw systemFailure(UnzipStatus::WriteFailed, "zmiana nazwy na " + splitLastComponent(destination).second,
                            *error);
    win32::backgroundFlush().add(std::move(state_->staged), destination);
    state_->stagedPath.clear();
}

}  // namespace updater::ziplib
