/*
 * Stores each console text as one UTF-8 file named by its key in a single folder. Keys pass
 * IsValidKey before they become part of a path. TryWrite fills a temporary file and renames it
 * over the target, so Read finds either the earlier text or the complete new one. Failures are
 * logged and not thrown; TryWrite also reports them by its result, while Read answers with empty
 * text.
 */
#include "Game/Console/ConsoleFileStorage.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
namespace
{
void LogStorageError(const std::string& message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

// Call it before anything else can change errno.
std::string ErrnoText()
{
    return std::strerror(errno);
}

// Makes the folder and the folders above it that are missing.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    // Starts at 1 so that the leading slash of an absolute path is not taken for an empty part.
    // For "/a/b" it makes "/a" at index 2 and "/a/b" at the end.
    for (std::size_t at = 1; at <= folder.size(); ++at)
    {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    // EEXIST is also what mkdir reports when a plain file has that name, so the last step confirms
    // a folder.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // One write may take only part of the bytes; the next round goes on from done. An
        // interrupted call wrote nothing and is repeated.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

bool FileConsoleStorage::IsValidKey(std::string_view key)
{
    // Refusing a leading dot rules out "." and "..", and the character list below has no slash, so
    // a key always names an entry directly in the folder.
    if (key.empty() || key.size() > 128 || key.front() == '.')
        return false;
    for (char c : key)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

void FileConsoleStorage::Write(const std::string& key, const std::u16string& text)
{
    // The result is dropped, so the log is the only sign of a failure here.
    TryWrite(key, text);
}

bool FileConsoleStorage::TryWrite(const std::string& key, const std::u16string& text)
{
    if (!IsValidKey(key))
    {
        LogStorageError("The console storage refuses the key '" + key + "'.");
        return false;
    }
    if (!MakeFolders(m_Folder))
    {
        LogStorageError("The console storage cannot make the folder '" + m_Folder + "': " + ErrnoText());
        return false;
    }
    const std::string target = m_Folder + "/" + key;
    const std::string temporary = target + ".tmp";
    int fd = -1;
    // O_TRUNC empties a temporary file left by an earlier attempt.
    do
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        LogStorageError("The console storage cannot write '" + temporary + "': " + ErrnoText());
        return false;
    }
    // The bytes must reach the disk before the rename; otherwise a power loss could leave the new
    // name on an incomplete file.
    const bool written = WriteAll(fd, ToUtf8(text)) && ::fsync(fd) == 0;
    // Taken now because close may overwrite errno. It stays empty when writing worked, and the
    // message below then uses the errno of the failed close or rename.
    const std::string error = written ? std::string() : ErrnoText();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0)
    {
        LogStorageError("The console storage could not store '" + target +
                        "': " + (error.empty() ? ErrnoText() : error));
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last through a power loss. It is an extra: the
    // text is already in place, so a failure here is ignored and the write counts as done.
    const int folder = ::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// A refused key, a missing file, a failed read and an oversized file all give empty text, so
// callers cannot tell them apart from a stored empty text.
std::u16string FileConsoleStorage::Read(const std::string& key)
{
    if (!IsValidKey(key))
    {
        LogStorageError("The console storage refuses the key '" + key + "'.");
        return std::u16string();
    }
    const std::string path = m_Folder + "/" + key;
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // A key that was never stored is an ordinary case and is not logged.
        if (errno != ENOENT)
            LogStorageError("The console storage cannot read '" + path + "': " + ErrnoText());
        return std::u16string();
    }
    std::string bytes;
    char buffer[16384];
    bool failed = false;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        // Tested before appending, so bytes never grows past the limit; a file of exactly
        // kMaxFileBytes is still read.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxFileBytes)
        {
            ::close(fd);
            LogStorageError("The console storage file '" + path + "' is larger than " +
                            std::to_string(kMaxFileBytes) + " bytes; it is not read.");
            return std::u16string();
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed)
    {
        LogStorageError("The console storage cannot read '" + path + "': " + ErrnoText());
        return std::u16string();
    }
    // Converted only once complete, since a character of several bytes may be split between two
    // reads.
    return FromUtf8(bytes);
}

std::string DefaultConsoleStorageFolder()
{
    std::string folder;
    scripting::String* path = RazezAraruz::Application::get_persistentDataPath();
    if (path != nullptr)
        folder = Utf8Of(path);
    // With no path from the platform the result is "./console", relative to the working directory.
    if (folder.empty())
        folder = ".";
    return folder + "/console";
}
std::vector<std::string> FileConsoleStorage::KeysStartingWith(const std::string& prefix)
{
    std::vector<std::string> keys;
    // A folder that cannot be opened, such as one not made yet, gives an empty list. The keys come
    // in the order readdir returns them, which is not sorted.
    if (DIR* folder = ::opendir(m_Folder.c_str()))
    {
        while (dirent* entry = ::readdir(folder))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 && IsValidKey(entry->d_name))
                keys.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    return keys;
}

void FileConsoleStorage::Remove(const std::string& key)
{
    if (!IsValidKey(key))
    {
        LogStorageError("The console storage refuses the key '" + key + "'.");
        return;
    }
    const std::string path = m_Folder + "/" + key;
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        LogStorageError("The console storage cannot remove '" + path + "': " + ErrnoText());
}
} // namespace Game
