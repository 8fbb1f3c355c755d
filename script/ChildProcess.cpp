/*
 * Starts other programs for the script and opens web addresses in the player's browser. A program
 * name is first resolved to an executable inside the game folder, then run with arguments built
 * from the script's text or the current screen and sound settings, while the caller waits and the
 * host keeps pumping events. Addresses go to xdg-open instead, which is reaped on a thread of its
 * own. Both ways share one spawn helper, but only the awaited program sets the running flag.
 */
#include "script/ChildProcess.h"

#include <dirent.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/Types.h"
#include "res/ScriptStrings.h"
#include "script/ScriptHost.h"

extern char** environ;

namespace {

// Set only once a child has really started and cleared when the wait for it ends; OpenUrl leaves
// it alone.
std::atomic<int> g_childRunning{0};

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The slash test keeps a sibling with the same beginning out: for folder /games/a, the path
// /games/ab/x matches as a prefix but has 'b' where the slash must be. The size test comes first
// so that index exists.
bool IsInside(const std::string& folder, const std::string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Spawns argv[0] by its path (no PATH search) with only descriptors 0..2.
pid_t Spawn(const std::vector<std::string>& args, bool searchPath) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn call returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

// Dots and slashes are refused, so a name can carry neither a folder nor an extension: "TOOL"
// passes, "TOOL.EXE" and "../x" do not.
bool IsBareProgramName(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::string FindChildProgram(const std::string& gameFolder, std::string_view name) {
    if (!IsBareProgramName(name)) return {};
    // Resolved because the matches are resolved too; IsInside compares plain text and needs both
    // in the same form.
    const std::string folder = RealPath(gameFolder);
    if (folder.empty()) return {};
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    const std::string bare(name);
    const std::string withExe = bare + ".EXE";
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, bare.c_str()) == 0 || strcasecmp(entry->d_name, withExe.c_str()) == 0) {
            matches.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // The bare name first, then the .EXE form; sorted so the choice never depends on
    // the order of the listing.
    std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        // The .EXE form is four characters longer, so sorting by length puts it last; names
        // differing only in case fall back to byte order.
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    for (const std::string& match : matches) {
        // Resolving follows symbolic links, so a link in the game folder that leads outside it
        // fails IsInside and the next match is tried.
        const std::string path = RealPath(folder + "/" + match);
        struct stat st {};
        if (path.empty() || !IsInside(folder, path)) continue;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) continue;
        return path;
    }
    return {};
}

std::vector<std::string> ChildArguments(const std::string& path, const char* parameterText,
                                        const ChildParams& params) {
    std::vector<std::string> args{path};
    if (parameterText) {
        std::string word;
        // The terminator is handled like a blank, so the last word is stored before the loop ends.
        // Runs of blanks give no empty words, and quotes have no special meaning.
        for (const char* p = parameterText;; ++p) {
            if (*p == '\0' || *p == ' ' || *p == '\t') {
                if (!word.empty()) args.push_back(word);
                word.clear();
                if (*p == '\0') break;
            } else {
                word.push_back(*p);
            }
        }
        return args;
    }
    char windowId[16];
    std::snprintf(windowId, sizeof windowId, "0x%08X", static_cast<unsigned>(params.windowId));
    for (int32_t v : {params.x, params.y, params.fullScreen, params.seOn, params.seLevel, params.bgmOn,
                      params.bgmLevel}) {
        // True only before the first number, so /PARA lands right after the path. The result reads
        // like: path /PARA 0 0 1 1 80 1 70 0x0000002A.
        if (args.size() == 1) args.emplace_back("/PARA");
        args.push_back(std::to_string(v));
    }
    args.emplace_back(windowId);
    return args;
}

int RunChildProcess(const std::string& path, const char* parameterText, const ChildParams& params,
                    CScriptHost& host) {
    host.BeginChildProgram(params.fullScreen != 0);
    const pid_t pid = Spawn(ChildArguments(path, parameterText, params), false);
    int exitCode = -1;
    if (pid > 0) {
        g_childRunning = 1;
        int status = 0;
        for (;;) {
            // Polls instead of blocking, so the host's events are still pumped about every 30 ms.
            // An interrupted call is retried; any other error ends the wait.
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            host.PumpEvents();
        }
        // A child ended by a signal has no exit status and gives -1.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        g_childRunning = 0;
    }
    // Runs even if the spawn failed, to pair with BeginChildProgram, and before the message is
    // shown.
    host.EndChildProgram(params.fullScreen != 0);
    if (pid <= 0) {
        // Found but not startable (no interpreter, a format the system cannot run,
        // no resources): said as for a program that is not there at all.
        host.ShowAppMessage(ChildCannotRunText(path), plat::MB_ICONHAND);
        return kChildNotStarted;
    }
    return exitCode;
}

std::string ChildCannotRunText(const std::string& path) {
    char text[600];
    std::snprintf(text, sizeof text, plat::Sjis(res::kChildCannotRun).c_str(), path.c_str());
    return text;
}

bool IsChildProgramRunning() { return g_childRunning != 0; }

bool IsOpenableUrl(std::string_view text) {
    if (text.size() > 255) return false;
    size_t schemeLength = 0;
    // The size tests come first because a string_view need not end in a zero. A scheme with
    // nothing after it is refused below.
    if (text.size() >= 7 && strncasecmp(text.data(), "http://", 7) == 0) schemeLength = 7;
    if (text.size() >= 8 && strncasecmp(text.data(), "https://", 8) == 0) schemeLength = 8;
    if (schemeLength == 0 || text.size() == schemeLength) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Unsigned, so that bytes from 0x80 up, as in Japanese text, are not taken for negative
        // values below 0x20.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// True means that xdg-open was started, not that a page was shown.
bool OpenUrl(std::string_view cp932Text) {
    if (!IsOpenableUrl(cp932Text)) return false;
    const pid_t pid = Spawn({"xdg-open", plat::Cp932ToUtf8(cp932Text)}, true);
    if (pid <= 0) return false;
    // xdg-open may wait for the browser; reap it without holding up the game.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
