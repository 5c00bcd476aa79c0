#pragma once
// ArchiveFileSystem shows the members of mounted archives as read-only files under a mount point.
// Each mounted archive is read by one ArchiveStorageReader; each open member is an ArchiveReadFile
// kept in its entry's fileData, holding a reference on the reader and the file acquired.
//
// A path names a member when it lies under the mount point (or under the folder of a mounted
// archive), compared by whole components: "/a/DataX/y" is not under "/a/Data". The member key is the
// rest of the path; a path under neither is taken as a key as it is.
//
// InstallPlayerDataArchive puts an archive handler into the file system's default chain (asked
// before the local handler) and mounts the player data archive, so data files open by their usual
// paths whether they lie loose in the data folder or inside the archive.
//
// Threads: m_Lock guards the reader list and the member table; any thread may look up, open and
// mount. An open member is used by one thread at a time; many may read one reader at once.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ArchiveStorageReader;
class FileSystem;
struct ArchiveStorageNode;

// The player data archive's file name inside the data folder.
inline constexpr const char kPlayerDataArchiveName[] = "data.durez3d";

class ArchiveFileSystem final : public FileSystemHandler
{
public:
    // A trailing "/" of the mount point is dropped.
    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;

    // Opens the archive and adds its members under mountPrefix (null: none). False when it cannot be
    // opened or the path is already mounted (it stays mounted once). The archive file is closed again
    // until a member is opened.
    bool MountArchive(const char* archivePath, const char* mountPrefix);
    const core::string& GetMountPoint() const { return m_MountPoint; }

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
    // Absolute paths stay as they are; a relative one is taken from the mount point.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileEntry& entry) override;
    void DetachEntry(FileEntry& entry) override;
    const char* GetName() override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsHidden(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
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
    bool Copy(FileEntry& source, FileEntry& target) override;
    Hash128 GetContentHash(FileEntry& entry) override;
    bool IsAvailable(FileEntry& entry, FileAvailability availability) override;
    bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize) override;
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                   FileEnumerateFilter filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;
    bool SupportsRelativePaths(const char* path) override;
    core::string ToLocalPath(const char* path) override;

private:
    struct Member
    {
        ArchiveStorageReader* reader;
        const ArchiveStorageNode* node;
    };
    struct KeyLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };
    using MemberMap = std::map<core::string, Member, KeyLess>;

    // The member key of a path (see the header comment). Caller holds m_Lock.
    core::string MemberKey(const char* path) const;
    bool ClaimsPath(const char* path) const;
    // Under m_Lock; false when the path names no member.
    bool FindMember(const char* path, Member& out);

    MemLabelId m_Label;
    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers; // one reference each, in mounting order
    dynamic_array<core::string> m_ReaderPaths;      // the path each reader was mounted by
    Mutex m_Lock;
    MemberMap m_Members;
};

// Installs the archive handler and mounts archivePath when that file exists (see above).
void InstallPlayerDataArchive(FileSystem& fileSystem, const char* mountPoint, const char* archivePath);
