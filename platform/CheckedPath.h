#pragma once

#include <string>

namespace platform {

// A path walked once, name by name, over descriptors: each folder is opened without following
// a link, and a link on the way is read from what was opened and followed only where the
// kernel's rule for shared folders would follow it: not when it lies in a sticky folder that
// others may write to and belongs to neither this user nor the folder's owner. What comes out
// is the folder that holds the file, open, and the file's name in it: whatever is renamed
// along the path afterwards, that folder stays the one that was checked. Go on from Folder()
// with openat, renameat, unlinkat and the like.
class CheckedPath {
public:
    CheckedPath() = default;
    ~CheckedPath();
    CheckedPath(const CheckedPath&) = delete;
    CheckedPath& operator=(const CheckedPath&) = delete;

    // true when path leads to a name in a folder, whether or not a file has that name; false
    // with Refusal() for another user's link, else with Error() (an errno: EISDIR where the
    // path names a folder itself, ELOOP for a loop of folder links, ...).
    bool Walk(const std::string& path);

    // The folder holding the file (an O_PATH descriptor: open "." through it to read it).
    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    // The file as a path, every link resolved: for messages.
    std::string Text() const { return folderText_ + "/" + name_; }
    // The path's last name was a link, and it was followed.
    bool FollowedLink() const { return followedLink_; }
    // The name is a link that leads nowhere (dangling, or in a loop): it stands for itself.
    bool IsLinkItself() const { return linkItself_; }

    const std::string& Refusal() const { return refusal_; }
    int Error() const { return error_; }

private:
    void Reset();
    bool Fail(int error);

    int folder_ = -1;
    std::string folderText_;
    std::string name_;
    bool followedLink_ = false;
    bool linkItself_ = false;
    std::string refusal_;
    int error_ = 0;
};

} // namespace platform
