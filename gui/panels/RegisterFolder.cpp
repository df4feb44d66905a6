/*
 * Turns paths given to the register panel into folder and file names, and lists the register files
 * of a folder. PlainPath passes a path through platform::ToNativePath and collapses separator
 * runs. RegisterFolderOf and RegisterFilePath build on it and on NamesRegisterFile, and JoinFolder
 * puts a folder and a name back together. ListRegisterFiles reads a folder without throwing and
 * sorts the bare names.
 */
#include "gui/panels/RegisterFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/PathText.h"

namespace {

constexpr char kExtension[] = ".prs";
constexpr size_t kExtensionLength = sizeof kExtension - 1;

int CompareWithoutCase(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter one orders first, e.g. "ab" before
    // "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// path with '/' between its folder names, one where it had a run of separators.
std::string PlainPath(const std::string& path)
{
    std::string plain = platform::ToNativePath(path);
    // std::unique with this predicate drops each '/' that follows another, so "a//b" becomes
    // "a/b".
    plain.erase(std::unique(plain.begin(), plain.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                plain.end());
    return plain;
}

bool NamesRegisterFile(const std::string& path)
{
    // The search starts at index 1, so a path that is only ".prs" does not count as a register
    // file.
    return path.size() > 1 && path.find(kExtension, 1) != std::string::npos;
}

} // namespace

std::string PluginFolderOf(const std::string& pluginPath)
{
    const size_t cut = platform::LastPathSeparator(pluginPath);
    if (cut == std::string::npos)
        return std::string();
    std::string folder = platform::ToNativePath(pluginPath.substr(0, cut));
    // An absolute path already names the folder; "General" is cut only from a path that is
    // meant relative to the program folder.
    if (!folder.empty() && folder[0] != '/') {
        // 8 is the length of "General/", so "Plugins/General/Radio" keeps "Radio".
        const size_t general = folder.find("General/");
        if (general != std::string::npos)
            folder = folder.substr(general + 8);
    }
    return folder;
}

std::string RegisterFolderOf(const std::string& path)
{
    std::string folder = PlainPath(path);
    if (NamesRegisterFile(path)) {
        const size_t cut = platform::LastPathSeparator(folder);
        // With no separator the path is a bare file name in the current folder; a separator at
        // index 0 means the root, so "/x.prs" gives "/".
        folder = cut == std::string::npos ? std::string(".") : (cut == 0 ? std::string("/") : folder.substr(0, cut));
    }
    // Trailing separators are dropped, but a lone "/" is kept as the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

std::string RegisterFilePath(const std::string& path)
{
    if (!NamesRegisterFile(path))
        return std::string();
    const std::string plain = PlainPath(path);
    const size_t cut = platform::LastPathSeparator(plain);
    // "dir//x.prs" gives folder "dir" and name "x.prs", joined as "dir/x.prs"; a bare "x.prs"
    // becomes "./x.prs".
    return JoinFolder(RegisterFolderOf(plain), cut == std::string::npos ? plain : plain.substr(cut + 1));
}

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (platform::IsPathSeparator(folder.back()))
        return platform::ToNativePath(folder) + name;
    return platform::ToNativePath(folder) + "/" + name;
}

std::vector<std::string> ListRegisterFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form reports a missing or unreadable folder instead of throwing, and the
    // empty list is returned for it.
    fs::directory_iterator entries(fs::path(platform::ToNativePath(folder)), error);
    if (error)
        return names;
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored))
            continue;
        const std::string name = entry.path().filename().string();
        // The suffix match is case-sensitive and needs at least one character before ".prs".
        if (name.size() > kExtensionLength && name.compare(name.size() - kExtensionLength, kExtensionLength, kExtension) == 0)
            names.push_back(name.substr(0, name.size() - kExtensionLength));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = CompareWithoutCase(a, b);
        // Names that are equal without case fall back to plain byte order, so "ABC" sorts before
        // "abc".
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}
