#include "module_image.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "file_descriptor.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U  // Linux 6.3: code may run from the file even where the system seals others
#endif

namespace updater {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

[[noreturn]] void failErrno(const std::string& what) { fail(what + ": " + std::strerror(errno)); }

// Writes the image to `file` and loads it through /proc, which names the
// open file. The descriptor then stays open as long as the module: the
// loader knows a module by its name first, and a later file given the same
// number would otherwise be taken for this one, unread.
void* loadFrom(FileDescriptor file, std::span<const std::byte> image)
{
    if (!writeAll(file.get(), image.data(), image.size()))
        failErrno("cannot write the module");
    const std::string path = "/proc/self/fd/" + std::to_string(file.get());
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        fail(std::string("cannot load the module: ") + (error ? error : "unknown error"));
    }
    file.release();
    return module;
}

}  // namespace

void* loadModuleImageInMemory(std::span<const std::byte> image)
{
    int fd = ::memfd_create("updater-module", MFD_CLOEXEC | MFD_EXEC);
    if (fd < 0 && errno == EINVAL)  // a kernel before 6.3 knows no MFD_EXEC
        fd = ::memfd_create("updater-module", MFD_CLOEXEC);
    if (fd < 0)
        failErrno("cannot make a file in memory for the module");
    return loadFrom(FileDescriptor(fd), image);
}

void* loadModuleImageInFolder(std::span<const std::byte> image, const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
    if (fd < 0)
        failErrno("cannot make a file for the module in " + folder);
    return loadFrom(FileDescriptor(fd), image);
}

void* loadModuleImage(std::span<const std::byte> image, const std::string& spareFolder)
{
    try {
        return loadModuleImageInMemory(image);
    } catch (const std::runtime_error& inMemory) {
        try {
            return loadModuleImageInFolder(image, spareFolder);
        } catch (const std::runtime_error&) {
            throw inMemory;  // the first cause
        }
    }
}

}  // namespace updater
