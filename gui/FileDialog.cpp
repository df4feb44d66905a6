/*
 * Runs the program's open and save dialogs and keeps the state they share: an installable handler
 * that can answer in place of a dialog, the folder of the last chosen path, and the program tree.
 * GetOpenFileName and GetSaveFileName convert the filter with QtFileFilter and pick a start folder
 * with DialogStartFolder. They then pass one FileDialogRequest to Run, which asks either the
 * handler or a QFileDialog. Run records the chosen path's folder, which the next dialog then falls
 * back on. For save dialogs, folders inside the program tree are passed over.
 */
#include "gui/FileDialog.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

#include "platform/PathText.h"
#include "platform/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

// Function-local statics are built on first use, so these globals exist before any caller needs
// them.
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}

std::string& LastFolder()
{
    static std::string folder;
    return folder;
}

std::string& Tree()
{
    // Computed once, from the program folder: trailing '/' are stripped, then the path is cut at
    // its last separator, so "/opt/app/bin/" gives "/opt/app". A folder with no separator gives
    // "", and then no path counts as inside the tree.
    static std::string tree = [] {
        std::string folder = platform::ProgramFolder();
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        const size_t cut = platform::LastPathSeparator(folder);
        return cut == std::string::npos ? std::string() : folder.substr(0, cut);
    }();
    return tree;
}

std::string ToBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString FromBytes(const std::string& text)
{
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

fs::path Canonical(const std::string& path)
{
    std::error_code ignored;
    // weakly_canonical resolves the part that exists and keeps the rest. On an error it gives an
    // empty path, and then the purely lexical form is used.
    fs::path canonical = fs::weakly_canonical(fs::path(platform::ToNativePath(path)), ignored);
    return canonical.empty() ? fs::path(platform::ToNativePath(path)).lexically_normal() : canonical;
}

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return !path.empty() && fs::is_directory(fs::path(platform::ToNativePath(path)), ignored);
}

std::string HomeFolder()
{
    return ToBytes(QDir::homePath());
}

// "a/b/c.txt" gives "a/b", "/c.txt" gives "/", and a bare "c.txt" gives "", which Run does not
// record.
std::string FolderOf(const std::string& path)
{
    const size_t cut = platform::LastPathSeparator(path);
    if (cut == std::string::npos)
        return std::string();
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// A handler answers as the dialog would: a default extension is its to add.
std::string Run(QWidget* parent, FileDialogRequest request)
{
    std::string chosen;
    if (Handler()) {
        // A handler skips the whole dialog, yet its answer still updates the last folder below,
        // just as a real choice would.
        chosen = Handler()(request);
    } else {
        QFileDialog dialog(parent, FromBytes(request.caption), FromBytes(request.startFolder),
                           FromBytes(request.filter));
        if (request.kind == FileDialogKind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // A save overwrites without asking unless the caller asked for confirmation.
            if (!request.confirmOverwrite)
                dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
        dialog.setDefaultSuffix(FromBytes(request.defaultExtension));
        // Qt's default size cuts the size and date columns.
        dialog.resize(820, 500);
        // So do the detail view's default column widths: the name takes what the others,
        // each as wide as its texts, leave.
        if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
            details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = ToBytes(dialog.selectedFiles().constFirst());
    }
    // A cancel leaves the last folder as it was.
    if (!chosen.empty()) {
        const std::string folder = FolderOf(chosen);
        if (!folder.empty())
            LastFolder() = folder;
    }
    return chosen;
}

} // namespace

std::string QtFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on every '|'. For "Text (*.x)|*.x|All files (*.*)|*.*||" the parts are "Text (*.x)",
    // "*.x", "All files (*.*)", "*.*", "", "".
    for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(filter.substr(start));

    std::string qt;
    // Parts are read in description/pattern pairs. An odd last part has no partner and is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const std::string& patternList = parts[i + 1];
        if (description.empty() && patternList.empty())
            break; // the closing "||"
        // "*.*" means every file; on this system it would only match names with a dot.
        std::string patterns;
        size_t from = 0;
        for (;;) {
            // Patterns separated by ';' are joined with spaces, as Qt lists them, and empty ones
            // between two ';' are dropped.
            const size_t semicolon = patternList.find(';', from);
            std::string pattern = patternList.substr(from, semicolon == std::string::npos ? std::string::npos
                                                                                          : semicolon - from);
            if (pattern == "*.*")
                pattern = "*";
            if (!pattern.empty())
                patterns += (patterns.empty() ? "" : " ") + pattern;
            if (semicolon == std::string::npos)
                break;
            from = semicolon + 1;
        }
        // The description's own pattern list gives way to the patterns Qt matches with.
        const size_t open = description.rfind('(');
        // Only a trailing parenthesis counts, so "All files (*.*)" becomes "All files", and a '('
        // earlier in a name is kept.
        if (open != std::string::npos && !description.empty() && description.back() == ')')
            description.erase(open);
        while (!description.empty() && description.back() == ' ')
            description.pop_back();
        // A description that is empty after trimming leaves the bare patterns as the entry.
        std::string entry = description.empty() ? patterns : description + " (" + patterns + ")";
        qt += (qt.empty() ? "" : ";;") + entry;
    }
    return qt;
}

void SetProgramTree(const std::string& folder)
{
    Tree() = folder;
}

const std::string& ProgramTree()
{
    return Tree();
}

bool IsInProgramTree(const std::string& path)
{
    if (Tree().empty() || path.empty())
        return false;
    const fs::path tree = Canonical(Tree());
    const fs::path candidate = Canonical(path);
    auto t = tree.begin();
    auto c = candidate.begin();
    // Only the tree's elements are walked, so a longer candidate inside it matches. "/opt/app"
    // against "/opt/apple" fails, because whole elements "app" and "apple" are compared.
    for (; t != tree.end(); ++t, ++c) {
        if (t->empty())
            continue; // the empty last element of a path ending in '/'
        if (c == candidate.end() || *t != *c)
            return false;
    }
    return true;
}

std::string DialogStartFolder(FileDialogKind kind, const std::string& startFolder)
{
    const std::string home = HomeFolder();
    // The start folder asked for, then the last chosen folder, then home. A candidate that is
    // empty or is not an existing folder is skipped.
    for (const std::string& folder : {startFolder, LastFolder(), home}) {
        if (!IsFolder(folder))
            continue;
        if (kind == FileDialogKind::Save && IsInProgramTree(folder))
            continue;
        return platform::ToNativePath(folder);
    }
    // Reached only when no candidate qualifies, for instance when a save's home folder lies in the
    // program tree. Home is then returned anyway, and unconverted.
    return home;
}

const std::string& LastDialogFolder()
{
    return LastFolder();
}

void SetLastDialogFolder(const std::string& folder)
{
    LastFolder() = folder;
}

std::string GetOpenFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                            const std::string& startFolder, const std::string& defaultExtension)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.caption = caption;
    request.filter = QtFileFilter(filter);
    request.defaultExtension = defaultExtension;
    request.startFolder = DialogStartFolder(FileDialogKind::Open, startFolder);
    // The start folder is resolved here, before Run, so a handler sees the same folder a real
    // dialog would open in.
    return Run(parent, std::move(request));
}

std::string GetSaveFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                            const std::string& defaultExtension, const std::string& startFolder,
                            bool confirmOverwrite)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.caption = caption;
    request.filter = QtFileFilter(filter);
    request.defaultExtension = defaultExtension;
    request.startFolder = DialogStartFolder(FileDialogKind::Save, startFolder);
    request.confirmOverwrite = confirmOverwrite;
    return Run(parent, std::move(request));
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // Moving out the old handler and assigning the new one gives the caller what was installed,
    // ready to be restored later.
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
