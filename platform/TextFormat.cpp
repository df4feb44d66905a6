/*
 * Formats printf-style arguments into a std::string: the text is measured first, then written into
 * a string of that size.
 */
#include "platform/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the original is kept for
    // the write.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

} // namespace platform
