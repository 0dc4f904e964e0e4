/*
 * Carries out the updater's file operations with Win32 calls. An operation resolves a path to its
 * spelling on disk, checks what is there, and only then acts. Copied or kept content gets a
 * temporary name in the destination's folder and is renamed over the destination, so a failure
 * before that leaves the old file in place. Folders whose entries change through links, deletions
 * or new folders are noted for a later flush, and the background flush gives up a file before it
 * is moved or deleted. keepReplacing also remembers where the running program was kept, which
 * deleteFile needs when it comes to that program.
 */
#include "local_file_system.h"

#include <windows.h>

#include <algorithm>

#include "background_flush.h"
#include "file_holders.h"
#include "file_times.h"
#include "native_file.h"
#include "path_names.h"
#include "pe_version.h"
#include "run_error.h"
#include "wide_text.h"
#include "win32_error.h"
#include "written_files.h"

namespace updater {

namespace {

using win32::attributesOf;
using win32::Handle;
using win32::longPath;

RunError notRegularFile(const std::string& path)
{
    return RunError(ErrorNumber::PathFileAccess, windowsPath(path) + " (to nie jest zwykły plik)");
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // An empty folder stands for a relative path, so the name stays bare; "C:/" and "a.dll" give
    // "C:/a.dll" without a second slash.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folderOf(const std::string& path)
{
    const std::string folder = splitLastComponent(path).first;
    // A bare name lies in the current folder, which needs a name of its own before it can be
    // opened or noted.
    return folder.empty() ? "." : folder;
}

// The attributes of a file that must exist. Throws RunError when it does
// not; a name with "*" or "?" never does, and is never looked up.
DWORD existingAttributes(const std::string& path)
{
    if (win32::hasWildcard(path))
        throw win32Error(ERROR_FILE_NOT_FOUND, path);
    const std::optional<DWORD> attributes = attributesOf(path);
    // The cause comes from the lookup just made: no other system call may be put between the two.
    if (!attributes)
        throw win32Error(GetLastError(), path);
    return *attributes;
}

// The attributes of a regular file that must exist. Throws RunError for a
// missing path or a folder.
DWORD regularFileAttributes(const std::string& path)
{
    const DWORD attributes = existingAttributes(path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw win32Error(kErrorFolderNotSupported, path);
    return attributes;
}

// A file read through its handle, byte for byte.
class HandleStream : public InputStream {
public:
    // Takes the file over, so the handle stays open as long as the stream that openForReading
    // hands out.
    explicit HandleStream(NativeFile file) : file_(std::move(file)) {}

    std::size_t read(char* buffer, std::size_t size) override { return file_.read(buffer, size); }

private:
    NativeFile file_;
};

// Makes the folders of a resolved file path that do not exist yet. The
// components that exist were resolved already, so the missing ones are made
// with the names given.
void makeMissingFolders(const std::string& resolvedFile)
{
    // Collected from the innermost folder outwards and made in reverse. For "C:/p/a/b/f.dll" with
    // only "C:/p" there, the list is "C:/p/a/b", "C:/p/a", and "C:/p/a" is made first.
    std::vector<std::string> missing;
    std::string folder = splitLastComponent(resolvedFile).first;
    while (!folder.empty()) {
        if (const std::optional<DWORD> attributes = attributesOf(folder)) {
            if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY))
                throw win32Error(ERROR_DIRECTORY, folder);
            break;
        }
        missing.push_back(folder);
        const std::string parent = splitLastComponent(folder).first;
        // A drive's root that does not exist is reported when its first
        // folder cannot be made.
        const bool root = parent == "/" || (parent.size() == 2 && parent[1] == ':');
        // A folder that is its own parent would keep the loop going for ever.
        if (parent == folder || root)
            break;
        folder = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!CreateDirectoryW(longPath(*it).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // Another process may have made the folder since the lookup. That is as good as making
            // it here, provided it is a folder and not a file.
            if (error != ERROR_ALREADY_EXISTS)
                throw win32Error(error, *it);
            const std::optional<DWORD> attributes = attributesOf(*it);
            if (!attributes || !(*attributes & FILE_ATTRIBUTE_DIRECTORY))
                throw win32Error(ERROR_DIRECTORY, *it);
        }
        // The new entry stands in the parent, so the parent is the folder to flush.
        win32::noteFolderChanged(folderOf(*it));
    }
}

}  // namespace

namespace {

// A temporary file that is deleted unless it has been moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder)
        : file_(NativeFile::createUnique(folder, ".copy-", NativeFile::Access::Ordinary))
    {
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Runs with a path still set when copyFile throws before the move is done. The path is copied
    // first because the assignment drops it along with the handle, and the handle has to go before
    // the file is deleted.
    ~TemporaryFile()
    {
        if (!file_.path().empty()) {
            const std::string path = file_.path();
            file_ = NativeFile();
            DeleteFileW(longPath(path).c_str());
        }
    }

    NativeFile& file() { return file_; }

    // Closes the file and moves it over `destination`.
    void commit(const std::string& destination)
    {
        const std::string path = file_.path();
        file_.close();
        if (const std::optional<SystemError> error = renameReplacing(path, destination))
            throw win32Error(error->code, destination);
        // Only now, with the move done, is the path dropped. If the move throws, the path is still
        // there and the destructor deletes the temporary file.
        file_ = NativeFile();
    }

private:
    NativeFile file_;
};

}  // namespace

std::string LocalFileSystem::resolve(const std::string& path) const
{
    return resolveIgnoringCase(path);
}

std::vector<std::string> LocalFileSystem::filesIn(const std::string& folderPath) const
{
    const std::string folder = folderPath.empty() ? "." : resolve(folderPath);
    std::vector<std::string> names;
    // In a search a "*" or "?" in the folder's name would act as a pattern, so such a folder
    // counts as one without files.
    if (win32::hasWildcard(folder))
        return names;
    std::wstring pattern = longPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    // "*" is what "*.*" means on Windows: every name, with a period or not.
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder that is missing, or is no folder, has no files: the list is empty. Other
        // causes, such as refused access, are thrown, so that they do not pass for an empty
        // folder.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
            error == ERROR_INVALID_NAME)
            return names;
        throw win32Error(error, folder);
    }
    do {
        // This also drops the entries "." and "..".
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        names.push_back(win32::fromWide(found.cFileName));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may set an error of its own. FindNextFileW returns false both
    // at the end and on a failure; only ERROR_NO_MORE_FILES means that the list is complete.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw win32Error(error, folder);

    // The order of a search depends on the file system. Sorting makes it the same everywhere; it
    // goes by bytes, so "B.dll" comes before "a.dll".
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(joinPath(folder, name));
    return paths;
}

bool LocalFileSystem::exists(const std::string& path) const
{
    const std::string resolved = resolve(path);
    if (win32::hasWildcard(resolved))
        return false;
    if (const std::optional<DWORD> attributes = attributesOf(resolved))
        return !(*attributes & FILE_ATTRIBUTE_DIRECTORY);
    // These causes mean that nothing is there. With others, such as refused access, the answer is
    // unknown, and false could be taken for a missing file.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH)
        return false;
    throw win32Error(error, resolved);
}

bool LocalFileSystem::hasAnyFile(const std::string& folder) const
{
    // Subfolders do not count, and a missing folder gives false.
    return !filesIn(folder).empty();
}

std::string LocalFileSystem::versionText(const std::string& path) const
{
    const std::string resolved = resolve(path);
    // Called only for its exception when the path is missing; a folder passes.
    existingAttributes(resolved);
    return fileVersionText(resolved);
}

std::string LocalFileSystem::modificationTime(const std::string& path) const
{
    const std::string resolved = resolve(path);
    existingAttributes(resolved);
    return localModificationTime(resolved);
}

std::unique_ptr<InputStream> LocalFileSystem::openForReading(const std::string& path) const
{
    const std::string resolved = resolve(path);
    regularFileAttributes(resolved);
    NativeFile file = NativeFile::openForReading(resolved);
    // The check by path rules out folders only, and the entry may change before it is opened. The
    // kind of the open handle settles what will really be read.
    const NativeFile::Kind kind = file.kind();
    if (kind == NativeFile::Kind::Folder)
        throw win32Error(kErrorFolderNotSupported, resolved);
    if (kind != NativeFile::Kind::RegularFile)
        throw notRegularFile(resolved);
    return std::make_unique<HandleStream>(std::move(file));
}

void LocalFileSystem::makeFolder(const std::string& path)
{
    // Stricter than makeMissingFolders: the parent must exist, and a folder already there is an
    // error.
    const std::string resolved = resolve(path);
    if (!CreateDirectoryW(longPath(resolved).c_str(), nullptr))
        throw win32Error(GetLastError(), resolved);
    win32::noteFolderChanged(folderOf(resolved));
}

void LocalFileSystem::copyReplacing(const std::string& source, const std::string& destination)
{
    copyFile(source, destination, false);
}

// Copies content and modification time to a temporary file, then moves that over the destination.
// With `durable` the copy is flushed before the move.
void LocalFileSystem::copyFile(const std::string& source, const std::string& destination, bool durable)
{
    const std::string from = resolve(source);
    regularFileAttributes(from);
    NativeFile input = NativeFile::openForReading(from);
    if (input.kind() != NativeFile::Kind::RegularFile)
        throw notRegularFile(from);
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!GetFileAttributesExW(longPath(from).c_str(), GetFileExInfoStandard, &facts))
        throw win32Error(GetLastError(), from);

    const std::string to = resolve(destination);
    if (const std::optional<DWORD> attributes = attributesOf(to); attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw win32Error(kErrorFolderNotSupported, to);
    makeMissingFolders(to);
    // In the destination's own folder, so that the move stays on one volume; hence the missing
    // folders are made first.
    TemporaryFile copy(folderOf(to));
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t got = input.read(buffer, sizeof buffer);
        copy.file().write(buffer, got);
        // Less than a full buffer means the end, so read() has to fill the buffer while data
        // lasts. A file of 131072 bytes takes two full reads and a third of 0 bytes.
        if (got < sizeof buffer)
            break;
    }
    // Needed before the next opening, which does not share write access and would fail while this
    // handle is open. The time is also set after the last write, which would otherwise change it
    // again.
    copy.file().close();
    // The time goes on through a handle of its own: the copy's was only
    // asked to write data.
    {
        const Handle timed(CreateFileW(longPath(copy.file().path()).c_str(), FILE_WRITE_ATTRIBUTES | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!timed.valid() || !SetFileTime(timed.get(), nullptr, nullptr, &facts.ftLastWriteTime))
            throw win32Error(GetLastError(), copy.file().path());
        // Flushed after the time is set, so that both content and time are on disk before the copy
        // takes the destination's name.
        if (durable && !FlushFileBuffers(timed.get()))
            throw win32Error(GetLastError(), copy.file().path());
    }
    copy.commit(to);
}

// Keeps the source under a second name, by a hard link where possible and otherwise by a flushed
// copy. The source itself stays where it is.
void LocalFileSystem::keepReplacing(const std::string& source, const std::string& destination)
{
    const std::string from = resolve(source);
    regularFileAttributes(from);
    const std::string to = resolve(destination);
    const std::string folder = folderOf(to);
    // Set before the early return below, so that a run repeated after an interruption still knows
    // the folder when moveOwnProgramAside asks for it.
    if (isOwnProgram(from))
        ownProgramKeptIn_ = folder;
    // A destination that is the source already (a link kept by an earlier,
    // interrupted run) is kept as it is.
    const std::optional<win32::FileIdentity> sourceIdentity = win32::identityOf(from);
    // The source's identity must be known: two unknown ones would compare equal and the file would
    // not be kept.
    if (sourceIdentity && !win32::hasWildcard(to) && win32::identityOf(to) == sourceIdentity)
        return;
    if (const std::optional<DWORD> attributes = attributesOf(to); attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw win32Error(kErrorFolderNotSupported, to);
    makeMissingFolders(to);

    // A link of a file that another program holds without letting it be
    // deleted cannot be renamed, nor removed again: such a file is copied.
    const Handle deletable(CreateFileW(longPath(from).c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    const bool held = !deletable.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
    // The link is made under a free name first, since CreateHardLinkW does not replace an existing
    // file. In process 4120 the names are ".keep-4120-0", ".keep-4120-1" and so on; a name already
    // taken leads to the next.
    for (int attempt = 0; attempt < 100 && !held; ++attempt) {
        const std::string linked =
            joinPath(folder, ".keep-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
        if (CreateHardLinkW(longPath(linked).c_str(), longPath(from).c_str(), nullptr)) {
            if (const std::optional<SystemError> error = renameReplacing(linked, to)) {
                DeleteFileW(longPath(linked).c_str());
                throw win32Error(error->code, to);
            }
            win32::noteFolderChanged(folder);
            return;
        }
        // Another name would not help against other refusals, such as a destination on another
        // volume or a file system without hard links. The file is then copied.
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    copyFile(from, to, true);
}

void LocalFileSystem::moveNoReplace(const std::string& source, const std::string& destination)
{
    const std::string from = resolve(source);
    const std::string to = resolve(destination);
    existingAttributes(from);
    // The resolved destination names an entry of any case.
    if (win32::hasWildcard(to))
        throw win32Error(ERROR_INVALID_NAME, to);
    // A change of case alone is refused too: "A.dll" to "a.dll" resolves to the existing "A.dll".
    if (attributesOf(to))
        throw win32Error(ERROR_FILE_EXISTS, to);
    makeMissingFolders(to);
    // Nothing is at the destination, so only the source can be held.
    win32::backgroundFlush().release(from);
    // Without MOVEFILE_REPLACE_EXISTING the call itself fails if something has appeared at the
    // destination since the check. Without MOVEFILE_COPY_ALLOWED it does not move a file to
    // another volume.
    if (!MoveFileExW(longPath(from).c_str(), longPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        throw win32Error(GetLastError(), from + " -> " + to);
}

bool LocalFileSystem::isOwnProgram(const std::string& path) const
{
    // Worked out once, at the first call, and kept for the life of the process. Identities are
    // compared instead of paths, so another name of the same file is recognised too.
    static const std::optional<win32::FileIdentity> own = [] {
        std::wstring name(32768, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        // A length equal to the buffer's size means that the name was cut off.
        if (length == 0 || length >= name.size())
            return std::optional<win32::FileIdentity>();
        name.resize(length);
        return win32::identityOf(win32::fromWide(name));
    }();
    // The test of own comes first because two empty optionals are equal: with the program's
    // identity unknown, a file that cannot be identified would pass for it.
    return own && win32::identityOf(path) == own;
}

// Windows does not delete the file of a running program but lets it be renamed, which frees its
// name. The file goes to the folder where keepReplacing kept the program, or else stays in its
// own. In process 4120 "updater.exe" becomes "updater.exe.4120.old", then "updater.exe.4120-1.old"
// if that is taken.
void LocalFileSystem::moveOwnProgramAside(const std::string& path)
{
    const std::string folder = ownProgramKeptIn_.value_or(folderOf(path));
    const std::string name = splitLastComponent(path).second + "." + std::to_string(GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside =
            joinPath(folder, name + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".old");
        // Never replacing: an older program moved aside stays as it is.
        if (MoveFileExW(longPath(path).c_str(), longPath(aside).c_str(), MOVEFILE_WRITE_THROUGH)) {
            win32::noteFolderChanged(folderOf(path));
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            throw win32Error(error, path);
    }
    throw win32Error(ERROR_FILE_EXISTS, path);
}

namespace {

// A file's error with the programs that hold it named on a line of its own.
class HeldFileError : public RunError {
public:
    // Must not gain members: heldFileError returns it by value as a RunError, which keeps only the
    // number and the description.
    HeldFileError(const RunError& failure, const std::string& holders)
        : RunError(failure.number(), WholeDescription{failure.description() + "\r\n" + holders})
    {
    }
};

// The error of a file that could not be deleted; when another program holds
// it, the cause names that program where Windows can tell.
RunError heldFileError(DWORD error, const std::string& path)
{
    RunError failure = win32Error(error, path);
    // Only these causes can come from another program's hold. Refused access may also be a matter
    // of permissions; then no holder is found and the plain error stays.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_ACCESS_DENIED)
        return failure;
    const std::string holders = fileHoldersText(path);
    if (holders.empty())
        return failure;
    return HeldFileError(failure, holders);
}

}  // namespace

void LocalFileSystem::deleteFile(const std::string& path)
{
    const std::string resolved = resolve(path);
    const DWORD attributes = regularFileAttributes(resolved);
    // Asked before anything is changed, since the running program's file is moved and not deleted.
    if (isOwnProgram(resolved)) {
        moveOwnProgramAside(resolved);
        return;
    }
    win32::backgroundFlush().release(resolved);
    // POSIX deletes a file whatever its own permission bits say; so does
    // this, whatever its read-only attribute says.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(longPath(resolved).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileW(longPath(resolved).c_str())) {
        // Read before the attribute is put back, as that call can replace the error.
        const DWORD error = GetLastError();
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(longPath(resolved).c_str(), attributes);
        throw heldFileError(error, resolved);
    }
    win32::noteFolderChanged(folderOf(resolved));
}

void LocalFileSystem::deleteAllFiles(const std::string& folder)
{
    // Only files directly in the folder are listed, so subfolders and their content stay.
    const std::vector<std::string> files = filesIn(folder);
    if (files.empty())
        throw RunError(ErrorNumber::FileNotFound, windowsPath(resolve(folder)) + " (brak plików)");

    std::optional<RunError> firstFailure;
    for (const std::string& file : files) {
        try {
            deleteFile(file);
        } catch (const RunError& error) {
            // One failure does not stop the rest. With a, b and c of which b fails, a and c are
            // deleted and b's error is thrown at the end; later failures are dropped.
            if (!firstFailure)
                firstFailure = error;
        }
    }
    if (firstFailure)
        throw *firstFailure;
}

}  // namespace updater
