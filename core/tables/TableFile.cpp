#include "core/tables/TableFile.h"

#include <sys/stat.h>

#include <cerrno>

std::FILE* OpenTableFile(const std::string& path)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        if (errno == 0)
            errno = ENOENT;
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}
