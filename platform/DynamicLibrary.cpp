/*
 * Owns one handle from dlopen and the text of the last failure. Load first drops any held library.
 * For a path containing a slash, Load checks the file with LibraryImageFault before calling
 * dlopen. Symbol looks names up in the held library. Moving hands the handle over and leaves the
 * source with none, so the source never closes it. Destruction and a new Load both close the old
 * handle.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/LibraryImageCheck.h"

namespace platform {

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& path)
{
    Unload();
    // Only names with a folder are files here; a bare name is found by the loader's search.
    if (path.find('/') != std::string::npos) {
        error_ = LibraryImageFault(path);
        if (!error_.empty())
            return false;
    }
    // Clears any earlier loader error, so the dlerror read after a failed dlopen reports this
    // call's failure.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = dlerror();
        error_ = text != nullptr ? text : "unknown error";
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::Unload()
{
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) const
{
    if (handle_ == nullptr) {
        error_ = "no library loaded";
        return nullptr;
    }
    // Cleared first, so a null address with no pending error is reported as "symbol is null".
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        const char* text = dlerror();
        error_ = text != nullptr ? text : "symbol is null";
    }
    return address;
}

} // namespace platform
