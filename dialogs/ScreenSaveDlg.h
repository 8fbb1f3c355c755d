// The screen-save dialog: where the picture goes (the wallpaper folder, the game's
// folder, or a folder of the player's choice), the numbered file name proposed
// there, the corner for the overlay, and on OK the 24-bit BMP file (and, for the
// wallpaper, the desktop's wallpaper). This is the dialog's model; the view
// (dialogs/ScreenSaveView.cpp) draws it and hands it the player's input.
//
// Paths inside the dialog are CP932 text, as the edit field holds them; they are
// turned into the file system's UTF-8 where a file is touched.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialogs/GrpOutRequest.h"

class CSurface;
class CGfxPackFile;

class CScreenSaveDlg {
public:
    // Control ids of the dialog's template.
    static constexpr int kIdWallpaper = 1071;
    static constexpr int kIdGameFolder = 1072;
    static constexpr int kIdCustom = 1073;
    static constexpr int kIdPath = 1068;
    static constexpr int kIdLowerLeft = 1069;
    static constexpr int kIdLowerRight = 1070;
    static constexpr int kIdBrowse = 4;
    static constexpr size_t kMaxPath = 260;

    // What OK did.
    struct Outcome {
        bool written = false;         // the picture went to the file
        bool wallpaperTried = false;  // the wallpaper destination was chosen
        bool wallpaperSet = false;
    };

    // `gameFolder` in the file system's form. The picture is copied (none when
    // the plane is empty); the pack is used, not owned.
    CScreenSaveDlg(const std::string& gameFolder, const CSurface* picture, const GrpOutRequest& request,
                   CGfxPackFile* pack);
    ~CScreenSaveDlg();

    // Where the wallpaper destination saves: $XDG_DATA_HOME/backgrounds (or
    // ~/.local/share/backgrounds), ending in '/'; file-system form.
    static std::string WallpaperFolder();

    void OnInitDialog();
    void OnWallpaperRadio();
    void OnGameFolderRadio();
    void OnCustomFolderRadio();
    void OnLowerLeft() { corner_ = kIdLowerLeft; }
    void OnLowerRight() { corner_ = kIdLowerRight; }
    // The player typed: the edit's text (CP932).
    void SetEditText(const std::string& cp932) { edit_ = cp932; }
    void OnEditKillFocus() { remembered_ = edit_; }
    // The folder chooser starts from the edit's text (file-system form) ...
    std::string BrowseStart() const;
    // ... and hands back the folder the player accepted (file-system form).
    void OnBrowseChosen(const std::string& folder);
    // Writes the file (asking before an existing one is replaced) and sets the
    // wallpaper when that destination is chosen. Failures are said in a message.
    Outcome OnOK();

    // The view's state.
    int GetDestination() const { return destination_; }
    int GetCorner() const { return corner_; }
    const std::string& EditText() const { return edit_; }
    bool IsEditReadOnly() const { return destination_ != kIdCustom; }
    bool IsBrowseEnabled() const { return destination_ == kIdCustom; }
    bool HasPicture() const { return picture_ != nullptr; }

    // Outside effects, replaceable by tests: the overwrite question (true = yes)
    // and setting the wallpaper (file-system path).
    std::function<bool(const std::string& cp932Path)> confirmOverwrite;
    std::function<bool(const std::string& path)> setWallpaper;

private:
    std::string Propose(const std::string& cp932Folder) const;
    bool SaveImage(const std::string& path);

    std::unique_ptr<CSurface> picture_;
    CGfxPackFile* pack_ = nullptr;
    GrpOutRequest request_{};
    std::string gameFolder_;  // CP932, ends in '/'
    std::string remembered_;  // CP932
    std::string edit_;        // CP932
    int destination_ = kIdGameFolder;
    int corner_ = kIdLowerLeft;
};

// The folder part of a path ("" when it has none), ending in '/'.
std::string FolderOfPath(const std::string& path);
// The request's names are plain (no separators, no ".."), as the scenario must give them.
bool IsPlainRequest(const GrpOutRequest& request);
