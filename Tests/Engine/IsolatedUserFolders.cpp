// The programs that run the engine's managed code (the game's suites among them) keep the user's
// data and cache folders in a fresh folder under /tmp for the whole process, removed at exit: the
// game's save file, the preferences and the saved games of one run never reach the user's home or
// another run. Set before main, so every engine folder query sees it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
std::string& Root()
{
    static std::string root;
    return root;
}

void RemoveRoot()
{
    if (Root().empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
}

[[maybe_unused]] const bool s_Isolated = [] {
    std::string pattern = "/tmp/vantorel-tests-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    Root() = pattern;
    const std::string data = pattern + "/data";
    const std::string cache = pattern + "/cache";
    std::error_code ignored;
    std::filesystem::create_directories(data, ignored);
    std::filesystem::create_directories(cache, ignored);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    std::atexit(&RemoveRoot);
    return true;
}();
} // namespace
