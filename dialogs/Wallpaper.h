// Making a saved picture the desktop's wallpaper. Desktops built on GNOME keep the
// wallpaper in the setting org.gnome.desktop.background, which its own `gsettings`
// tool changes: it is run without a shell, the picture's address one argument of
// its own. Where no such desktop is found the answer is false, never a pretended
// success.
#pragma once

#include <string>
#include <vector>

namespace wallpaper {

// How the picture fills the desktop, chosen by the keys held while OK is pressed:
// C or N (and neither T nor S) centred, T alone tiled, S alone stretched; with any
// other keys the desktop keeps its arrangement.
enum class Arrangement { kKeep, kCentred, kTiled, kStretched };
Arrangement ArrangementForKeys(bool c, bool n, bool t, bool s);
// The same from the keyboard state of the last dispatched event.
Arrangement ArrangementFromKeyboard();

// What the desktop session says about itself.
struct Desktop {
    std::string currentDesktop;  // $XDG_CURRENT_DESKTOP, names separated by ':'
    std::string searchPath;      // $PATH
    static Desktop FromEnvironment();
};

// The gsettings program of a GNOME desktop (found in the absolute folders of the
// search path), empty when the session is not one or the tool is missing.
std::string FindSettingsTool(const Desktop& desktop);

// "file://" + the absolute path, every byte other than letters, digits and
// "-._~/" written as %XX.
std::string FileUri(const std::string& absolutePath);

// The argument vectors that set the wallpaper to the file with gsettings.
std::vector<std::vector<std::string>> WallpaperCommands(const std::string& tool,
                                                        const std::string& absolutePath,
                                                        Arrangement arrangement);

// Runs argv[0] with these arguments (no shell, our descriptors not inherited) and
// waits for it; true when it exited with 0.
bool RunTool(const std::vector<std::string>& argv);

// Sets the wallpaper to the file at `path` (file-system form). False when the file
// is not there, no desktop setting is found, or the tool reports a failure.
bool SetDesktopWallpaper(const std::string& path, Arrangement arrangement, const Desktop& desktop);
bool SetDesktopWallpaper(const std::string& path);

}  // namespace wallpaper
