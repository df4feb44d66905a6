#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens a table file (path as the system writes it) for reading in binary mode, without
// blocking on what is not a file. nullptr with errno set when it cannot be opened or is a
// folder, which opens for reading here and would only fail at its first read; nullptr with
// errno 0 and *refusal (when given) saying why for a FIFO, socket or device, and for a file
// larger than maxSize bytes, which no table of its kind can be: refused before a byte is read.
std::FILE* OpenTableFile(const std::string& path, std::string* refusal = nullptr, uint64_t maxSize = UINT64_MAX);

// The reason given for a table file larger than maxSize bytes, when it is opened or read.
std::string TableFileTooLarge(uint64_t maxSize);

// "Not able to open table: <name>", and on a line of its own what OpenTableFile refused, if it did.
std::string TableOpenFailure(const std::string& name, const std::string& refusal);
// "Error reading table <name>.", the line's number and why it is invalid.
std::string TableLineFailure(const std::string& name, int lineNumber, const std::string& reason);
