/*
 * Maps file names to paths and reads or replaces whole files through POSIX calls. GetPath,
 * ReadText and WriteText each start with PathFor, so even asking for a path or reading creates the
 * parent folder. The helpers log their own failures, and the public methods only turn the outcome
 * into a null, an empty text or false. No state is kept between calls.
 */
#include "Game/Services/PersistentFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The error number is a parameter so that callers pass the errno of the failed call before any
// clean-up can change it.
void LogFailure(const std::string& what, const std::string& path, int error)
{
    const std::string text =
        "PersistentFiles: could not " + what + " '" + path + "': " + std::strerror(error);
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}

// The joined path and its folder made; false (logged) when the folder cannot be made.
bool PathFor(scripting::String* fileName, std::string& path)
{
    const std::filesystem::path folder =
        std::filesystem::path(Utf8Of(RazezAraruz::Application::get_persistentDataPath())) /
        PersistentFiles::kFolder;
    // Joining decides the place: "a/b.txt" lands in a folder "a" under kFolder, while "/x/b.txt"
    // replaces the whole prefix.
    path = (folder / Utf8Of(fileName)).string();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    // Success is judged by the error code, because create_directories also returns false when the
    // folder already exists.
    if (error)
    {
        LogFailure("make the folder of", path, error.value());
        return false;
    }
    return true;
}

// A write may take only part of the bytes: if 6 of 10 are taken, the next call starts at offset 6
// with 4 left. An interrupted call is repeated. Empty input succeeds without a write, giving an
// empty file.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Asks for the renamed directory entry to reach the disk. The target already has its new content
// by then, so a failure here is not reported.
void SyncFolder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary file, flushed and fsync'ed, renamed over the target; the folder fsync'ed.
bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    // Placed in the target's own folder because rename cannot cross file systems. The name is
    // fixed, and O_TRUNC empties a leftover from an interrupted run.
    const std::string temporary = path + PersistentFiles::kTemporarySuffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LogFailure("create", temporary, errno);
        return false;
    }
    // The sync must precede the rename, or a crash could leave the new name on unwritten data.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
    {
        LogFailure("write", temporary, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        LogFailure("replace", path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}

// Appends to bytes, so the caller passes it empty. An absent file sets missing and is not logged;
// other failures are logged.
bool ReadAll(const std::string& path, std::string& bytes, bool& missing)
{
    missing = false;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the file type check
    // below then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        missing = errno == ENOENT;
        if (!missing)
            LogFailure("open", path, errno);
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        LogFailure("read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return false;
    }
    char buffer[16384];
    // Reads until a zero count marks the end: 40000 bytes can arrive as 16384, 16384 and 7232,
    // then 0.
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            LogFailure("read", path, errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}
} // namespace

scripting::String* PersistentFiles::GetPath(scripting::String* fileName)
{
    std::string path;
    if (!PathFor(fileName, path))
        return nullptr;
    return scripting::StringNew(path.c_str());
}

scripting::String* PersistentFiles::ReadText(scripting::String* fileName)
{
    std::string path;
    std::string bytes;
    bool missing = false;
    // An absent file, a failed read and an empty file all give the caller the same empty text.
    if (!PathFor(fileName, path) || !ReadAll(path, bytes, missing))
        return scripting::StringNew("");
    return scripting::StringNewWithLength(bytes.data(), bytes.size());
}

bool PersistentFiles::WriteText(scripting::String* fileName, scripting::String* text)
{
    std::string path;
    if (!PathFor(fileName, path))
        return false;
    return ReplaceFile(path, Utf8Of(text));
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PersistentFiles
#include "Game/Services/PersistentFiles.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::PersistentFiles, Game::kGameNamespace, "PersistentFiles", Game::kGameImageName)
{
    using Game::PersistentFiles;
    // Abstract and sealed together are how .NET metadata marks a static class, which can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/PersistentFiles.members.inc"
}
