/*
 * Moves or copies a damaged file to a time-stamped name beside it and prunes the oldest such
 * copies. SetAsideDamaged holds the policy: it lists the existing copies, picks a count for the
 * current second, tries names until the place accepts one, then lists again and removes the
 * surplus. The place does the file work, either by a rename or by a flushed copy that leaves the
 * original where it was. Neither way replaces an existing name; a taken one sends the loop on to
 * the next count. The path functions at the end split a path into folder and name and put the
 * caller's folder prefix back on the result.
 */
#include "Runtime/DamagedCopies/DamagedCopies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Eight digits, a T, six digits and a Z.
constexpr std::size_t kStampLength = 16; // YYYYMMDDTHHMMSSZ

// Empty text is refused, and only ASCII digits count, whatever the locale.
bool IsDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A bare name gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Renames without replacing: EEXIST when `to` is taken.
int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors lead to the fallback. Others, EEXIST among them, go back in errno,
    // which Move reads to tell a taken name from a failure.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a file is linked then unlinked (link refuses a taken name);
    // anything else is renamed after a check.
    struct stat info
    {
    };
    // lstat looks at a symbolic link itself, so a link is renamed as a link and its target is not
    // touched.
    if (::lstat(from, &info) != 0)
        return -1;
    if (S_ISREG(info.st_mode))
    {
        if (::link(from, to) != 0)
            return -1;
        return ::unlink(from);
    }
    if (::lstat(to, &info) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

class FolderPlace final : public DamagedCopyPlace
{
public:
    explicit FolderPlace(std::string folder) : m_Folder(std::move(folder)) {}

    DamagedCopyMove Move(const std::string& name, const std::string& aside, std::string& error) override
    {
        if (RenameNoReplace(Path(name).c_str(), Path(aside).c_str()) == 0)
            return DamagedCopyMove::kMoved;
        // Both errors mean the new name is in use, so the caller tries the next count instead of
        // giving up.
        if (errno == EEXIST || errno == ENOTEMPTY)
            return DamagedCopyMove::kTaken;
        error = std::strerror(errno);
        return DamagedCopyMove::kFailed;
    }

    std::vector<std::string> NamesStartingWith(const std::string& prefix) override
    {
        // A folder that cannot be opened gives an empty list, not an error; a name that is in use
        // is then found by Move.
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(m_Folder.c_str()))
        {
            while (dirent* entry = ::readdir(folder))
                if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                    names.emplace_back(entry->d_name);
            ::closedir(folder);
        }
        return names;
    }

    void Remove(const std::string& name) override
    {
        // A copy that cannot be pruned does not undo the move that has already succeeded.
        // remove_all also handles a damaged item that is a folder.
        std::error_code ignored;
        std::filesystem::remove_all(Path(name), ignored);
    }

private:
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    std::string m_Folder;
};

// The folder's file copied instead of moved: its bytes go to a temporary file, flushed, then linked
// to the new name (link never replaces a file) and the temporary name removed.
class CopyingFolderPlace final : public DamagedCopyPlace
{
public:
    explicit CopyingFolderPlace(const std::string& folder) : m_Folder(folder), m_Plain(folder) {}

    DamagedCopyMove Move(const std::string& name, const std::string& aside, std::string& error) override
    {
        // The ending keeps IsDamagedCopyOf from matching this name, so a leftover temporary file
        // is neither counted nor pruned as a copy.
        const std::string temporary = Path(aside + ".tmp");
        if (!CopyFile(Path(name), temporary, error))
        {
            ::unlink(temporary.c_str());
            return DamagedCopyMove::kFailed;
        }
        const int linked = ::link(temporary.c_str(), Path(aside).c_str());
        // Saved at once, because the unlink that follows may change errno.
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (linked == 0)
            return DamagedCopyMove::kMoved;
        if (linkError == EEXIST)
            return DamagedCopyMove::kTaken;
        error = std::strerror(linkError);
        return DamagedCopyMove::kFailed;
    }
    std::vector<std::string> NamesStartingWith(const std::string& prefix) override
    {
        return m_Plain.NamesStartingWith(prefix);
    }
    void Remove(const std::string& name) override { m_Plain.Remove(name); }

private:
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    static bool CopyFile(const std::string& from, const std::string& to, std::string& error)
    {
        // O_NOFOLLOW makes the open fail when the name is a symbolic link, and the type is then
        // checked on the open descriptor, so it describes the very file being read.
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0)
        {
            error = std::strerror(errno);
            return false;
        }
        struct stat info
        {
        };
        if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
        {
            error = "it is not a regular file";
            ::close(in);
            return false;
        }
        // A leftover temporary file is emptied and reused. A newly created one can be read and
        // written by its owner alone, whatever mode the original had.
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0)
        {
            error = std::strerror(errno);
            ::close(in);
            return false;
        }
        bool ok = true;
        char buffer[16384];
        for (;;)
        {
            const ssize_t got = ::read(in, buffer, sizeof(buffer));
            if (got == 0)
                break;
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            for (ssize_t done = 0; ok && done < got;)
            {
                // A write may take only part of the data: if 10000 of 16384 bytes go out, the next
                // round starts at buffer + 10000 with 6384 left.
                const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    ok = false;
                else
                    done += put;
            }
            if (!ok)
                break;
        }
        // The data is flushed before Move links the final name, so that name does not appear for
        // bytes that have not been flushed.
        if (ok && ::fsync(out) != 0)
            ok = false;
        if (!ok)
            error = std::strerror(errno);
        // A failed close counts as a failed copy, but an earlier error keeps its own message.
        if (::close(out) != 0 && ok)
        {
            ok = false;
            error = std::strerror(errno);
        }
        ::close(in);
        return ok;
    }

    std::string m_Folder;
    FolderPlace m_Plain;
};
} // namespace

std::string DamagedCopyName(std::string_view name, std::time_t when, int count)
{
    // UTC keeps the order of the names independent of the time zone and of clock changes for
    // daylight saving.
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", &utc);
    std::string out = std::string(name) + kDamagedCopyMarker + stamp;
    // The first copy of a second has no suffix, then come "-01", "-02" and so on. SetAsideDamaged
    // stops before the limit, so the remainder does not wrap for its counts.
    if (count > 0)
    {
        char suffix[8];
        std::snprintf(suffix, sizeof(suffix), "-%02d", count % kDamagedCopiesPerSecond);
        out += suffix;
    }
    return out;
}

bool IsDamagedCopyOf(std::string_view name, std::string_view candidate)
{
    const std::string prefix = std::string(name) + kDamagedCopyMarker;
    // The length is tested first, so that the fixed positions 8 and 15 of the stamp exist when
    // they are read below.
    if (candidate.size() < prefix.size() + kStampLength || candidate.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view stamp = candidate.substr(prefix.size(), kStampLength);
    if (!IsDigits(stamp.substr(0, 8)) || stamp[8] != 'T' || !IsDigits(stamp.substr(9, 6)) || stamp[15] != 'Z')
        return false;
    const std::string_view rest = candidate.substr(prefix.size() + kStampLength);
    // After the stamp there may be nothing, or a dash and exactly two digits.
    return rest.empty() || (rest.size() == 3 && rest[0] == '-' && IsDigits(rest.substr(1)));
}

namespace
{
// The copies of `name` the place holds, oldest first (the names sort by age: the stamp's digits,
// then no count before "-01", "-02"...).
std::vector<std::string> CopiesOf(DamagedCopyPlace& place, const std::string& name)
{
    std::vector<std::string> copies = place.NamesStartingWith(name + kDamagedCopyMarker);
    // The prefix search is loose, so names that merely begin alike are dropped here and can never
    // be pruned.
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&](const std::string& copy) { return !IsDamagedCopyOf(name, copy); }),
                 copies.end());
    std::sort(copies.begin(), copies.end());
    return copies;
}

// The first count of `when` that sorts after every copy of that second already there (a pruned
// earlier name is never reused, so a newer copy never sorts before an older one).
int FirstCount(const std::vector<std::string>& copies, const std::string& name, std::time_t when)
{
    const std::string stamp = DamagedCopyName(name, when);
    int first = 0;
    for (const std::string& copy : copies)
    {
        if (copy.compare(0, stamp.size(), stamp) != 0)
            continue;
        // The extra 1 skips the dash, so "-07" reads as 7. If the plain name, "-01" and "-03"
        // exist, the result is 4 and the gap at 2 stays unused.
        const int count = copy.size() == stamp.size() ? 0 : std::atoi(copy.c_str() + stamp.size() + 1);
        first = std::max(first, count + 1);
    }
    return first;
}
} // namespace

// An empty result means nothing was set aside and error says why. Otherwise the result is the new
// name without its folder.
std::string SetAsideDamaged(DamagedCopyPlace& place, const std::string& name, std::time_t when, std::string& error)
{
    std::string aside;
    for (int count = FirstCount(CopiesOf(place, name), name, when);; ++count)
    {
        if (count >= kDamagedCopiesPerSecond)
        {
            error = "every name for a damaged copy in this second is taken";
            return std::string();
        }
        aside = DamagedCopyName(name, when, count);
        // The list may be out of date by now, so the place has the last word: a taken name moves
        // on to the next count, and any other failure ends the attempt before anything is pruned.
        const DamagedCopyMove moved = place.Move(name, aside, error);
        if (moved == DamagedCopyMove::kMoved)
            break;
        if (moved == DamagedCopyMove::kFailed)
            return std::string();
    }
    // Listed again so that the new copy counts towards the number kept.
    const std::vector<std::string> copies = CopiesOf(place, name);
    // The limit is added to i because subtracting it from an unsigned size would wrap when there
    // are fewer copies. With two too many, indexes 0 and 1, the oldest, are removed.
    for (std::size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i)
        place.Remove(copies[i]);
    return aside;
}

std::string SetAsideDamagedFile(const std::string& path, std::time_t when, std::string& error)
{
    FolderPlace folder(FolderOf(path));
    const std::string aside = SetAsideDamaged(folder, NameOf(path), when, error);
    if (aside.empty())
        return aside;
    // The prefix is cut from the caller's own path, so a bare name comes back without "./" in
    // front.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? aside : path.substr(0, slash + 1) + aside;
}

// The original stays under its own name; only the copy gets the stamped one. Older copies are
// pruned just as after a move.
std::string CopyAsideDamagedFile(const std::string& path, std::time_t when, std::string& error)
{
    CopyingFolderPlace folder(FolderOf(path));
    const std::string aside = SetAsideDamaged(folder, NameOf(path), when, error);
    if (aside.empty())
        return aside;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? aside : path.substr(0, slash + 1) + aside;
}

// Oldest first, each with the same folder prefix as the given path; empty when there are none or
// the folder cannot be read.
std::vector<std::string> DamagedCopiesOfFile(const std::string& path)
{
    FolderPlace folder(FolderOf(path));
    std::vector<std::string> copies = CopiesOf(folder, NameOf(path));
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        for (std::string& copy : copies)
            copy = path.substr(0, slash + 1) + copy;
    return copies;
}

std::string SetAsideDamagedFile(const std::string& path, std::string& error)
{
    return SetAsideDamagedFile(path, std::time(nullptr), error);
}
