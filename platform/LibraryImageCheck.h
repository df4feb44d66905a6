#pragma once

#include <string>

namespace platform {

// Why the shared library at path cannot be handed to the loader, or "" when its headers say
// it can. The loader maps the file's segments and touches them: a file cut short (a copy
// left half done) would end the program with SIGBUS instead of failing, so a library whose
// program headers, loadable segments or section headers reach past its end is refused here.
// The name is opened without blocking: a FIFO or device is refused, never waited on.
std::string LibraryImageFault(const std::string& path);

} // namespace platform
