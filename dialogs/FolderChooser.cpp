/*
 * Walks the file system for a folder picker: a path is made canonical with realpath, its
 * subfolders are read and sorted, and the result replaces the current folder and its list
 * together. The constructor, Open, GoTo and Refresh go through Enter, which leaves both untouched
 * when it fails. The places are gathered once, in the constructor, and stay the same as the user
 * moves about.
 */
#include "dialogs/FolderChooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "res/DialogText.h"

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The canonical form of a folder, ending in '/'; empty when it is none.
std::string CanonicalFolder(const std::string& path) {
    if (path.empty()) return {};
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr || !IsFolder(resolved)) return {};
    return WithSlash(resolved);
}

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/", and a bare name such as "b" gives
// ".".
std::string ParentOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string LastName(const std::string& folder) {
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

bool IsFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

CFolderChooser::CFolderChooser(const std::string& startPath, const std::string& gameFolder) {
    places_.push_back(Place{"/", "/"});
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        const std::string h = CanonicalFolder(home);
        if (!h.empty()) places_.push_back(Place{res::dialog::kHomePlace, h});
    }
    const std::string game = CanonicalFolder(gameFolder);
    if (!game.empty()) places_.push_back(Place{LastName(game), game});

    std::vector<std::string> candidates;
    if (!startPath.empty()) candidates = {startPath, ParentOf(startPath)};
    candidates.push_back(gameFolder);
    candidates.push_back("/");
    for (const std::string& candidate : candidates)
        if (Enter(candidate)) return;
}

bool CFolderChooser::Enter(const std::string& folder) {
    const std::string canonical = CanonicalFolder(folder);
    if (canonical.empty()) return false;
    DIR* dir = opendir(canonical.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The dot test drops "." and ".." along with the hidden names; ".." is put back after the
        // sort so that it stands first.
        if (name.empty() || name[0] == '.') continue;
        // stat follows links, so a link to a folder is listed too. The name can be joined directly
        // because canonical ends in '/'.
        if (IsFolder(canonical + name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (canonical != "/") names.insert(names.begin(), "..");
    current_ = canonical;
    entries_ = std::move(names);
    return true;
}

bool CFolderChooser::Open(const std::string& entry) {
    // At the root ".." is not listed, so it is refused here.
    if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) return false;
    return Enter(entry == ".." ? ParentOf(current_) : current_ + entry);
}

bool CFolderChooser::GoTo(const std::string& folder) { return Enter(folder); }

void CFolderChooser::Refresh() {
    // The folder may have gone or become unreadable since it was listed; the root is the fallback.
    if (!Enter(current_)) Enter("/");
}
