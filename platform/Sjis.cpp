/*
 * Caches the CP932 form of each text; map nodes never move, so returned references stay valid as
 * the cache grows.
 */
#include "platform/Sjis.h"

#include <map>
#include <mutex>

#include "platform/TextCodec.h"

namespace plat {

const std::string& Sjis(const char* utf8) {
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    std::lock_guard lock(mutex);
    auto [it, inserted] = cache.try_emplace(utf8);
    if (inserted) it->second = Utf8ToCp932(utf8);
    return it->second;
}

}  // namespace plat
