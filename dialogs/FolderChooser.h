// The folder chooser of the screen-save dialog, as a model: the folder being
// looked at, its entries (".." and the subfolders) and the places one can jump to
// (the root, the home folder, the game folder). OK takes the current folder.
// Paths are in the file system's form and always end in '/'.
#pragma once

#include <string>
#include <vector>

class CFolderChooser {
public:
    struct Place {
        std::string label;  // "/", "ホーム" or the game folder's name, UTF-8
        std::string path;
    };

    // Starts at `startPath` when it is a folder, else at the folder it lies in
    // (a file path), else at the game folder, else at the root.
    CFolderChooser(const std::string& startPath, const std::string& gameFolder);

    const std::string& Current() const { return current_; }
    // ".." (except at the root) and then the subfolders, sorted, hidden ones left out.
    const std::vector<std::string>& Entries() const { return entries_; }
    const std::vector<Place>& Places() const { return places_; }

    // Opens an entry of the list: ".." goes up. False (nothing changes) when the
    // entry is not there or cannot be read.
    bool Open(const std::string& entry);
    // Goes to a folder (a place); false when it is not a readable folder.
    bool GoTo(const std::string& folder);
    // Reads the current folder again.
    void Refresh();

private:
    bool Enter(const std::string& folder);

    std::string current_;
    std::vector<std::string> entries_;
    std::vector<Place> places_;
};

// True when the path names a folder.
bool IsFolder(const std::string& path);
