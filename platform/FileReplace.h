#pragma once

#include <cstddef>
#include <string>

// The pieces of putting a file in place without ever leaving a half-written one: the bytes go to
// a temporary file beside the target, which replaces it once every write has succeeded.
namespace platform {

// 0, or the errno of the first failed write (EIO when nothing could be written).
int WriteAll(int fd, const void* data, size_t length);

// 0, or the errno of a failed close. The descriptor is gone either way.
int CloseChecked(int fd);

// The file that path names: a symbolic link is followed, so that replacing keeps the link; a
// dangling link is replaced itself. A link is followed only where the kernel's rule for
// shared folders would follow it (see CheckedPath). Then the result is "" and *refusal says
// which link; otherwise *refusal is empty.
std::string ResolveLinkTarget(const std::string& path, std::string* refusal);

// Creates a new file ".<name>.tmp-<random>" in folder (a descriptor), name being at most
// stemLimit characters, open for reading and writing with mode 0600: no one else may open it
// whatever it comes to hold, and no one can guess its name to take it first. The descriptor,
// or -1 with errno set; *temporary is the new file's name in folder.
int CreateTemporaryIn(int folder, const std::string& name, size_t stemLimit, std::string* temporary);

// A file without a name in the user's own temporary folder ($TMPDIR, else /tmp), open for
// reading and writing: only this process can reach it, and it is gone once closed. The
// descriptor, or -1 with errno set.
int CreateUnnamedTemporary();

} // namespace platform
