// The game folder and the small file and text services beside the application
// object: pattern counts, nested folder creation, CP932 character lengths.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Types.h"

// The game folder (`taleloom [GAME_DIR]`), ending in '/'. By default the demo game
// folder "demo-game" beside the executable, where the build puts it.
std::string GetExeDirectory();
// "taleloom": names the INI file.
std::string GetExeBaseName();
// Chooses the game folder (from the command line); an empty path restores the default.
void SetGameDirectory(const std::string& path);

// A pattern is a folder path and a last element with '*' and '?', matched without
// regard to case as on the original's file system ("*.*" also takes names without a
// dot). Folders never count.
int CountFiles(const char* pattern);
bool FileExists(const char* pattern);
// A file or folder of that name in the folder, the name compared without case.
bool EntryExists(const std::string& folder, const char* name);
// Creates each '/'-separated prefix in turn; a folder that already exists is no error.
plat::BOOL CreateDirectoryPath(const char* path);
void ZeroBytes(void* p, size_t n);
// 2 for a CP932 lead byte followed by a non-zero trail byte, else 1.
int CharLengthSjis(const char* p);
inline int CharLength(const char* p) { return CharLengthSjis(p); }
