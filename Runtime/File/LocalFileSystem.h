#pragma once
// The local handlers: the host's own files through POSIX calls. LocalFileSystemHandler adds the
// folder queries of an installed application to the handler contract; LocalFileSystemPosix
// implements every operation; LocalFileSystemLinux answers the folder queries for this host
// (contents path from the executable's folder or an override, persistent data under
// $XDG_DATA_HOME/vantorel, caches under $XDG_CACHE_HOME/vantorel) and keeps no backup flags.
//
// Paths reaching these handlers are absolute (entries are made absolute when built); relative
// paths given to ToAbsolute resolve against the file system's current-directory text, never the
// process working directory. The open file of an entry is a heap cell holding its descriptor.
// The handlers keep no shared state apart from the cached home folder and the contents override,
// both guarded; any thread may call them for its own entries.

#include <cstdint>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threads/Mutex.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetManagedFolder() = 0;
    virtual core::string GetDataFolderPath() = 0;
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetUserDataFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual int32_t GetLastErrorCode() = 0;
    virtual bool GetFreeDiskSpace(const char* path, uint64_t& outBytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    // The label holds the handler's own cached texts.
    explicit LocalFileSystemPosix(MemLabelId label = kMemFile);
    ~LocalFileSystemPosix() override;

    bool Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& outWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileEntry& entry) override;
    void DetachEntry(FileEntry& entry) override;
    const char* GetName() override { return "Local"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsHidden(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    bool IsReadOnly(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetHidden(FileEntry& entry, bool hidden) override;
    bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool SetReadOnly(FileEntry& entry, bool readOnly) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    bool IsAvailable(FileEntry& entry, FileAvailability availability) override;
    bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize) override;
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                   FileEnumerateFilter filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;
    bool SupportsRelativePaths(const char* path) override;
    core::string ToLocalPath(const char* path) override;

    core::string GetApplicationContentsPath() override;
    core::string GetApplicationFolder() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolderPath() override;
    core::string GetApplicationPath() override;
    core::string GetCachesFolder() override;
    core::string GetUserDataFolder() override;
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorText() override;
    int32_t GetLastErrorCode() override;
    bool GetFreeDiskSpace(const char* path, uint64_t& outBytes) override;

protected:
    MemLabelId m_Label;
    // HOME, else the user database's home folder, else empty; looked up once.
    core::string GetHomeFolder();

private:
    bool EnumerateInto(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                       FileEnumerateFilter filter, int depth);

    Mutex m_HomeMutex;
    core::string m_HomeFolder;
    bool m_HomeLooked;
};

// How the platform keeps a file out of device backups: marks it when exclude is true, unmarks it
// otherwise; false when that failed. Null: no platform function. Any thread.
using BackupExclusionFunction = bool (*)(const char* path, bool exclude);
void SetBackupExclusionFunction(BackupExclusionFunction function);
BackupExclusionFunction GetBackupExclusionFunction();

class LocalFileSystemLinux final : public LocalFileSystemPosix
{
public:
    explicit LocalFileSystemLinux(MemLabelId label = kMemFile)
        : LocalFileSystemPosix(label), m_ContentsOverride(label)
    {
    }

    // The folder of the running executable unless SetApplicationContentsPath overrode it.
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationFolder() override;
    // $XDG_CACHE_HOME/vantorel (default ~/.cache/vantorel), created on demand.
    core::string GetCachesFolder() override;
    // $XDG_DATA_HOME/vantorel (default ~/.local/share/vantorel), created on demand.
    core::string GetUserDataFolder() override;
    // The backup flags, through the platform's backup exclusion (SetBackupExclusionFunction): a mask
    // with neither flag changes nothing; a mask with kNoCloudBackup, or values with either flag, mark
    // the file when the values hold a flag and unmark it otherwise, answering whether that worked;
    // kExcludeFromBackup alone in the mask with neither value leaves the file as it is. Without a
    // platform function nothing is marked and the answer is true.
    bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) override;

    // Replaces the contents path (empty restores the executable's folder).
    void SetApplicationContentsPath(const char* path);

private:
    Mutex m_OverrideMutex;
    core::string m_ContentsOverride;
};
