#pragma once

#include <cstdio>
#include <string>

// Opens a table file (path as the system writes it) for reading in binary mode; nullptr with
// errno set when it cannot be opened or is a folder, which opens for reading here and would
// only fail at its first read.
std::FILE* OpenTableFile(const std::string& path);
