#pragma once
// Damaged copies: one convention for every stored thing that is set aside because it cannot be
// read (the save file, the preferences file, the console's stored texts). The damaged thing moves to
// "<name>.damaged-<UTC>Z", the UTC second of the move as YYYYMMDDTHHMMSS (save.json becomes
// save.json.damaged-20261230T203000Z); a second copy in the same second takes "-01", "-02"... after
// it, so no copy ever replaces another and the names sort by age. Only the newest kDamagedCopiesKept
// copies of one name stay; older ones are removed. Callers log one error naming the new name.
//
// Where the copies live is a `DamagedCopyPlace`: a folder of files (`SetAsideDamagedFile`), or any
// keyed store that can list, move and remove what it holds. A file that stays in use although a
// part of it is damaged is copied aside instead (`CopyAsideDamagedFile`). Nothing here logs.
// Threads: any, one operation per place at a time.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kDamagedCopiesKept = 3;
inline constexpr const char* kDamagedCopyMarker = ".damaged-";
// Copies beyond this many in one second are refused rather than overwrite one.
inline constexpr int kDamagedCopiesPerSecond = 100;

enum class DamagedCopyMove
{
    kMoved,
    kTaken, // the new name is in use: the next count is tried
    kFailed,
};

class DamagedCopyPlace
{
public:
    virtual ~DamagedCopyPlace() = default;
    // Moves what is stored under `name` to `aside`, never replacing what `aside` holds; `error` says
    // why on kFailed.
    virtual DamagedCopyMove Move(const std::string& name, const std::string& aside, std::string& error) = 0;
    // Every name the place holds that starts with `prefix` (unsorted).
    virtual std::vector<std::string> NamesStartingWith(const std::string& prefix) = 0;
    virtual void Remove(const std::string& name) = 0;
};

// "<name>.damaged-YYYYMMDDTHHMMSSZ" for the UTC second `when`, with "-NN" for `count` 1 to 99.
std::string DamagedCopyName(std::string_view name, std::time_t when, int count = 0);
// True when `candidate` is a name DamagedCopyName makes for `name`.
bool IsDamagedCopyOf(std::string_view name, std::string_view candidate);

// Moves `name` aside under the first free damaged-copy name of `when`, then removes the oldest copies
// beyond the newest kDamagedCopiesKept. The new name; empty with `error` set when nothing moved.
std::string SetAsideDamaged(DamagedCopyPlace& place, const std::string& name, std::time_t when,
                            std::string& error);

// The same for a file: `path` renamed in its folder (without replacing a file); the new path, or
// empty with `error` set.
std::string SetAsideDamagedFile(const std::string& path, std::string& error);
std::string SetAsideDamagedFile(const std::string& path, std::time_t when, std::string& error);

// A copy of the file `path` (a regular file, which stays where it is) under the same names and the
// same keep-three rule, for a file that is kept in use although a part of it is damaged. The copy is
// written to a temporary name, flushed and linked into place, so a copy is whole or absent. The new
// path, or empty with `error` set.
std::string CopyAsideDamagedFile(const std::string& path, std::time_t when, std::string& error);
// The damaged copies of the file `path` (full paths), oldest first.
std::vector<std::string> DamagedCopiesOfFile(const std::string& path);
