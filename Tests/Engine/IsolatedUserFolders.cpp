// The programs that run the engine's managed code (the game's suites among them) keep the user's
// data and cache folders in a fresh folder under /tmp for the whole process, removed at exit: the
// game's save file, the preferences and the saved games of one run never reach the user's home or
// another run. Set before main, so every engine folder query sees it.

#include "Tests/TemporaryDirectory.h"

namespace
{
[[maybe_unused]] const bool s_Isolated = [] {
    // Removed by its destructor when the process exits.
    static TemporaryDirectory s_Folder("vantorel-tests");
    s_Folder.UseAsUserFolders();
    return !s_Folder.Path().empty();
}();
} // namespace
