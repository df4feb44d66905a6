#pragma once

#include <sys/types.h>

#include <string>

// Files that a user names in a file dialog, on the command line or in a list: whatever the
// name turns out to be, opening it must not hang the program or feed it endless bytes.
namespace platform {

// Opens path with flags (O_RDONLY, or O_WRONLY with O_TRUNC and the like) without ever
// blocking: a FIFO without a partner, a terminal or a device never holds the caller up.
// Only a regular file is opened, and for writing also a character device (/dev/null): a
// folder fails with EISDIR, a FIFO, socket or other device is refused for what it is.
// What is opened is the file that was looked at, whatever the name points to meanwhile; with
// O_CREAT a missing name is made as a new file (0666 less the umask), never through a link.
// Without /proc mounted an existing file is not opened at all: ENOSYS.
// The descriptor (blocking again, close-on-exec), or -1 with *reason saying why: the
// system's text with errno set, or for a refused kind of file its description with errno 0.
int OpenPickedFile(const std::string& path, int flags, std::string* reason);

// fd, blocking again: opened with O_NONBLOCK so that the open could not wait, it is read and
// written as any file.
int Blocking(int fd);

// "" for a kind of file that OpenPickedFile opens (a folder counts, it fails on its own);
// else what it is, as OpenPickedFile says it.
std::string PickedFileRefusal(mode_t mode, bool writing);

} // namespace platform
