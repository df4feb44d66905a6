#pragma once

#include <cstdio>
#include <string>

// Opens a table file (path as the system writes it) for reading in binary mode, without
// blocking on what is not a file. nullptr with errno set when it cannot be opened or is a
// folder, which opens for reading here and would only fail at its first read; nullptr with
// errno 0 and *refusal (when given) saying what it is for a FIFO, socket or device.
std::FILE* OpenTableFile(const std::string& path, std::string* refusal = nullptr);
