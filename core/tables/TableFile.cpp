#include "core/tables/TableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PickedFile.h"

std::FILE* OpenTableFile(const std::string& path, std::string* refusal)
{
    std::string reason;
    const int fd = platform::OpenPickedFile(path, O_RDONLY, &reason);
    if (fd < 0) {
        if (errno == 0 && refusal != nullptr)
            *refusal = reason;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
