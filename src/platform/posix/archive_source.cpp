#include <cerrno>
#include <cstdio>

#include "zip_archive.h"

namespace updater::ziplib {

namespace {

// libzip reads a member's data a few KiB at a time; through a larger stdio
// buffer than the C library's own (one page) most reads are served from
// memory instead of costing a system call each.
constexpr std::size_t kArchiveBufferBytes = 64 * 1024;

}  // namespace

zip_source_t* openArchiveSource(const std::string& path, std::unique_ptr<char[]>& buffer)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        throw systemFailure(UnzipStatus::CannotOpen, path, SystemError{static_cast<unsigned long>(errno)});
    // The buffer is ours: given none, the C library would keep its own
    // small one whatever size is asked for.
    buffer = std::make_unique_for_overwrite<char[]>(kArchiveBufferBytes);
    std::setvbuf(file, buffer.get(), _IOFBF, kArchiveBufferBytes);
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the file from here on and closes it when freed.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source == nullptr) {
        std::fclose(file);
        Failure failure{UnzipStatus::CannotOpen, path + ": " + zip_error_strerror(&error)};
        zip_error_fini(&error);
        throw failure;
    }
    zip_error_fini(&error);
    return source;
}

}  // namespace updater::ziplib
