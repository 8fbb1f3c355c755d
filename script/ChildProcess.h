// Running another program for the script (CHILD) and opening web pages (URL), in
// their safe forms: only bare program names found inside the game folder, started
// without a shell or PATH search and without our descriptors; only http:// and
// https:// addresses, handed to xdg-open as one argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CScriptHost;

// What the child is told about the game (the "/PARA" arguments).
struct ChildParams {
    std::string gameFolder;  // where programs are looked up
    int32_t x = 0;
    int32_t y = 0;
    int32_t fullScreen = 0;
    int32_t seOn = 0;
    int32_t seLevel = 0;
    int32_t bgmOn = 0;
    int32_t bgmLevel = 0;
    uint32_t windowId = 0;  // native window id, 0 when there is none
};

// Letters, digits, '_' and '-', 1 to 8 characters.
bool IsBareProgramName(std::string_view name);
// The real path of the regular executable file NAME or NAME.EXE (letter case
// ignored) inside the game folder; empty when there is none or the name is not bare.
std::string FindChildProgram(const std::string& gameFolder, std::string_view name);
// argv of the child: the path, then either the parameter text split at blanks, or
// "/PARA" x y fullScreen seOn seLevel bgmOn bgmLevel and the window id as 0x%08X.
std::vector<std::string> ChildArguments(const std::string& path, const char* parameterText,
                                        const ChildParams& params);
// Answer of RunChildProcess for a program that could not be started.
inline constexpr int kChildNotStarted = -2;
// Starts the program and waits for it, polling every 30 ms while the host
// dispatches the game's events; the host's window steps aside around it. The exit
// code (−1 when the child ended by a signal). A start that fails shows
// "%s を実行することができませんでした。" with the path and answers kChildNotStarted.
int RunChildProcess(const std::string& path, const char* parameterText, const ChildParams& params,
                    CScriptHost& host);
// That message for a program path (CP932).
std::string ChildCannotRunText(const std::string& path);
// True while RunChildProcess waits: a request to close the window is held until
// the child has ended.
bool IsChildProgramRunning();

// An address that may be opened: "http://" or "https://" followed by at least one
// byte, at most 255 bytes, no blank and no control character.
bool IsOpenableUrl(std::string_view cp932Text);
// Opens such an address with xdg-open; anything else is ignored. True when started.
bool OpenUrl(std::string_view cp932Text);
