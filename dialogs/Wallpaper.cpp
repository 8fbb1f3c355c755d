/*
 * Sets a saved picture as the wallpaper by running the desktop's own settings tool.
 * SetDesktopWallpaper checks the file and makes its path absolute, FindSettingsTool decides from
 * the session's variables whether there is a tool to use, WallpaperCommands builds one argument
 * list per setting, and RunTool runs them one after another. The short form of SetDesktopWallpaper
 * takes the arrangement from the keys held at that moment, so it has to be called while they are
 * still down.
 */
#include "dialogs/Wallpaper.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Input.h"

extern char** environ;

namespace wallpaper {

namespace {

constexpr char kSchema[] = "org.gnome.desktop.background";

// GetKeyState sets the top bit of its signed result while a key is down, which makes it negative.
bool KeyHeld(int vk) { return plat::GetKeyState(vk) < 0; }

// Empty parts are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers must expect them.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Whole names are compared, with case: "ubuntu:GNOME" matches through its second name, "gnome"
// does not.
bool IsGnomeBased(const std::string& currentDesktop) {
    for (const std::string& name : Split(currentDesktop, ':'))
        if (name == "GNOME" || name == "GNOME-Classic" || name == "GNOME-Flashback" || name == "Unity" ||
            name == "Budgie")
            return true;
    return false;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    // Folders usually carry the execute bit too, so access alone would accept a folder named like
    // the tool.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A GVariant string literal; the address holds no quote or backslash, so quoting is all.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Null for kKeep tells WallpaperCommands to leave the arrangement setting alone.
const char* OptionName(Arrangement arrangement) {
    switch (arrangement) {
        case Arrangement::kCentred: return "centered";
        case Arrangement::kTiled: return "wallpaper";
        case Arrangement::kStretched: return "stretched";
        case Arrangement::kKeep: break;
    }
    return nullptr;
}

}  // namespace

// C and N mean the same and may be held together. Mixed choices such as C with T match no line and
// keep the desktop's arrangement.
Arrangement ArrangementForKeys(bool c, bool n, bool t, bool s) {
    if ((c || n) && !t && !s) return Arrangement::kCentred;
    if (t && !c && !n && !s) return Arrangement::kTiled;
    if (s && !c && !n && !t) return Arrangement::kStretched;
    return Arrangement::kKeep;
}

Arrangement ArrangementFromKeyboard() {
    return ArrangementForKeys(KeyHeld('C'), KeyHeld('N'), KeyHeld('T'), KeyHeld('S'));
}

// An unset variable leaves its string empty, and either one being empty makes FindSettingsTool
// find nothing.
Desktop Desktop::FromEnvironment() {
    Desktop d;
    if (const char* v = std::getenv("XDG_CURRENT_DESKTOP")) d.currentDesktop = v;
    if (const char* v = std::getenv("PATH")) d.searchPath = v;
    return d;
}

std::string FindSettingsTool(const Desktop& desktop) {
    if (!IsGnomeBased(desktop.currentDesktop)) return {};
    for (const std::string& folder : Split(desktop.searchPath, ':')) {
        if (folder.empty() || folder[0] != '/') continue;  // relative entries are not trusted
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + "gsettings";
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::string FileUri(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : absolutePath) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative
        // index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// The setting's name must stay at index 3 of each list, because SetDesktopWallpaper looks there to
// recognise the dark key.
std::vector<std::vector<std::string>> WallpaperCommands(const std::string& tool,
                                                        const std::string& absolutePath,
                                                        Arrangement arrangement) {
    const std::string uri = Quoted(FileUri(absolutePath));
    std::vector<std::vector<std::string>> commands;
    if (const char* option = OptionName(arrangement))
        commands.push_back({tool, "set", kSchema, "picture-options", Quoted(option)});
    commands.push_back({tool, "set", kSchema, "picture-uri", uri});
    // Newer desktops show this one while the dark style is on.
    commands.push_back({tool, "set", kSchema, "picture-uri-dark", uri});
    return commands;
}

// The pointers in argv refer to the strings in args, which must stay unchanged until the spawn.
// The list ends with a null pointer as posix_spawn requires, and argv[0] has to be a path, since
// PATH is not searched here.
bool RunTool(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Closes descriptors 3 and up in the child; standard input, output and error stay shared.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped and its
    // result unknown.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A tool ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SetDesktopWallpaper(const std::string& path, Arrangement arrangement, const Desktop& desktop) {
    char resolved[PATH_MAX];
    struct stat info;
    // realpath also resolves symbolic links, so the desktop stores an address that does not depend
    // on the current folder.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        realpath(path.c_str(), resolved) == nullptr)
        return false;
    const std::string tool = FindSettingsTool(desktop);
    if (tool.empty()) return false;
    const auto commands = WallpaperCommands(tool, resolved, arrangement);
    bool ok = true;
    // A failed command does not stop the later ones, so some settings may have changed even when
    // the answer is false.
    for (const auto& command : commands) {
        const bool isDark = command[3] == "picture-uri-dark";
        const bool done = RunTool(command);
        // Older desktops lack the dark key; that alone is no failure.
        if (!done && !isDark) ok = false;
    }
    return ok;
}

bool SetDesktopWallpaper(const std::string& path) {
    return SetDesktopWallpaper(path, ArrangementFromKeyboard(), Desktop::FromEnvironment());
}

}  // namespace wallpaper
