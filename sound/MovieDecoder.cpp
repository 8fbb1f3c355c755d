#include "sound/MovieDecoder.h"

#if TALELOOM_MOVIE

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

// The folder of the running executable, with its trailing slash; empty if unknown.
std::string ExecutableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string exe(buf, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// The module's factory, or null when it cannot be used. Looked for next to the
// executable first, then where the build wrote it (test programs live in a folder
// of their own). The handle is never closed: decoders may outlive any owner.
TaleloomMovieOpenFn LoadModule() {
    std::vector<std::string> candidates;
    if (const std::string folder = ExecutableFolder(); !folder.empty())
        candidates.push_back(folder + kMovieModuleName);
#ifdef TALELOOM_MOVIE_MODULE_BUILT
    candidates.push_back(TALELOOM_MOVIE_MODULE_BUILT);
#endif
    std::string errors;
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            errors += std::string(why ? why : path.c_str()) + "\n";
            continue;
        }
        auto abi = reinterpret_cast<TaleloomMovieAbiFn>(dlsym(handle, "taleloom_movie_abi"));
        auto open = reinterpret_cast<TaleloomMovieOpenFn>(dlsym(handle, "taleloom_movie_open"));
        if (abi != nullptr && open != nullptr && abi() == kMovieModuleAbi) return open;
        errors += path + ": not a movie module of this build\n";
        // The handle stays open: closing a library whose code may have run is not safe.
    }
    std::fprintf(stderr, "taleloom: movies cannot play: %s",
                 errors.empty() ? (std::string(kMovieModuleName) + " not found\n").c_str() : errors.c_str());
    return nullptr;
}

TaleloomMovieOpenFn Module() {
    static const TaleloomMovieOpenFn open = LoadModule();
    return open;
}

}  // namespace

bool CMovieDecoder::Available() { return Module() != nullptr; }

std::unique_ptr<CMovieDecoder> CMovieDecoder::Open(const std::string& path, uint32_t audioRate) {
    const TaleloomMovieOpenFn open = Module();
    if (open == nullptr) return nullptr;
    return std::unique_ptr<CMovieDecoder>(open(path.c_str(), audioRate));
}

#else

bool CMovieDecoder::Available() { return false; }

std::unique_ptr<CMovieDecoder> CMovieDecoder::Open(const std::string&, uint32_t) { return nullptr; }

#endif
