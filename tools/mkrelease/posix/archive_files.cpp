/*
 * Wraps the libzip calls that take a path as plain bytes. A failed open becomes a PublishError,
 * while fileSource hands libzip's null on to its caller.
 */
#include "archive_files.h"

#include "publish_error.h"

namespace updater {

zip_t* createArchive(const std::string& path)
{
    int openError = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        // Copied before zip_error_fini, which frees the text.
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PublishError(text);
    }
    return archive;
}

zip_source_t* fileSource(zip_t* archive, const std::string& path)
{
    return zip_source_file(archive, path.c_str(), 0, -1);
}

std::time_t libzipModificationTime(std::time_t moment)
{
    return moment;
}

}  // namespace updater
