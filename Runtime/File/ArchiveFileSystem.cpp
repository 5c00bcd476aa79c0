/*
 * Serves the contents of mounted archives as read-only files behind the file system's handler
 * interface. MountArchive opens a reader and enters its nodes in one map ordered by key; path
 * calls turn a path into such a key and look it up. Open puts an ArchiveReadFile in the entry, and
 * the later reads, seeks and the close work through that object. The map and the reader lists are
 * shared and guarded by m_Lock. Readers are reference counted: the handler holds one reference
 * from mounting until its destructor, and an open file holds another. InstallPlayerDataArchive
 * creates the handler if none is installed and mounts the player's data in it.
 */
#include "Runtime/File/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The rest of path after prefix when prefix names whole leading components of it ("" when they are
// equal), else null. An empty prefix claims nothing.
const char* PathAfterPrefix(const char* path, const core::string& prefix)
{
    const size_t length = prefix.size();
    if (length == 0 || std::strncmp(path, prefix.c_str(), length) != 0)
        return nullptr;
    if (path[length] == '\0')
        return path + length;
    // The match must end at a component boundary: prefix "/data" takes "/data/x" and returns "/x",
    // but refuses "/database". A prefix that ends in a slash has its boundary already, so "/" with
    // "/x" returns "x" without the slash.
    if (path[length] == '/' || prefix.c_str()[length - 1] == '/')
        return path + length;
    return nullptr;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    const size_t a = std::strlen(text);
    const size_t b = std::strlen(suffix);
    // The length test comes first, since a text shorter than the suffix would put the compared
    // pointer before its start.
    return a >= b && strcasecmp(text + a - b, suffix) == 0;
}

bool SkippedByFilter(const char* name, bool isDirectory, FileEnumerateFilter filter)
{
    if (isDirectory && HasFlag(filter, FileEnumerateFilter::kSkipDirectories))
        return true;
    if (!isDirectory && HasFlag(filter, FileEnumerateFilter::kSkipFiles))
        return true;
    // This applies to files and directories alike: ".git", "CVS" and "notes~" are all skipped. The
    // ".tmp" rule below spares directories.
    if (HasFlag(filter, FileEnumerateFilter::kSkipSystemNames) &&
        (name[0] == '.' || strcasecmp(name, "cvs") == 0 || EndsWithNoCase(name, "~")))
        return true;
    return !isDirectory && HasFlag(filter, FileEnumerateFilter::kSkipTempFiles) &&
           EndsWithNoCase(name, ".tmp");
}
} // namespace

// One open member: reads and seeks inside the member's range of the reader's data stream.
class ArchiveReadFile final : public IFile
{
public:
    // The constructor takes only a reference to the reader. Close gives back that reference and
    // also one use of the archive file, which Open takes with AcquireFile right after
    // construction.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageNode& node)
        : m_Reader(reader), m_Offset(node.offset), m_Size(node.size), m_Position(0)
    {
        m_Reader->Retain();
    }
    ~ArchiveReadFile() override { Close(); }

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override
    {
        if (m_Reader != nullptr)
        {
            // The file use goes back before the reference, because dropping the last reference may
            // end the reader. Clearing the pointer makes a second Close, or the destructor after a
            // Close, do nothing.
            m_Reader->ReleaseFile();
            m_Reader->Release();
            m_Reader = nullptr;
        }
        return true;
    }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override
    {
        outRead = 0;
        // A position equal to the size passes and reads zero bytes successfully; only one beyond
        // it fails. This also keeps the subtraction below from wrapping.
        if (m_Reader == nullptr || position > m_Size)
            return false;
        // A read that crosses the end is cut short: with a size of 100, asking for 50 bytes at 90
        // reads 10.
        size = std::min(size, m_Size - position);
        size_t got = 0;
        const bool ok =
            size == 0 || m_Reader->ReadData(m_Offset + position, static_cast<size_t>(size), buffer, got);
        outRead = got;
        // A positioned read moves the current position too, which is how Read advances. After a
        // failed read the position is the start of the attempt, even if outRead reports some
        // bytes.
        m_Position = ok ? position + got : position;
        return ok;
    }
    bool Read(uint64_t size, void* buffer, uint64_t& outRead) override
    {
        return ReadAt(m_Position, size, buffer, outRead);
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& outWritten) override
    {
        outWritten = 0;
        return false;
    }
    bool Write(uint64_t, const void*, uint64_t& outWritten) override
    {
        outWritten = 0;
        return false;
    }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        // A member's position stays inside it: the end itself is refused.
        uint64_t target = 0;
        // With a size of 100 a seek reaches 99 at most, though reading to the end leaves the
        // position at 100. In an empty member every seek fails.
        if (!IFileSeekTarget(offset, origin, m_Position, m_Size, target) || target >= m_Size)
            return false;
        m_Position = target;
        return true;
    }
    int64_t Position() override { return static_cast<int64_t>(m_Position); }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Size; }
    bool IsInMemory() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    uint64_t m_Offset;
    uint64_t m_Size;
    uint64_t m_Position;
};

bool ArchiveFileSystem::KeyLess::operator()(const core::string& a, const core::string& b) const
{
    // Plain byte order puts a key before any longer key that begins with it, so directory "a"
    // comes before "a/b". Enumerate relies on this when it walks forward from a directory's key.
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_Label(label), m_MountPoint(mountPoint != nullptr ? mountPoint : "", label), m_Readers(label),
      m_ReaderPaths(label)
{
    // Trailing slashes go, so "data//" becomes "data", but a lone "/" stays because it is the
    // root.
    while (m_MountPoint.size() > 1 && m_MountPoint.c_str()[m_MountPoint.size() - 1] == '/')
        m_MountPoint = core::string(m_MountPoint.c_str(), m_MountPoint.size() - 1, label);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Members point at readers and at nodes inside them, so they go before the readers are
    // released. A reader with a file still open lives on through that file's reference.
    m_Members.clear();
    for (ArchiveStorageReader* reader : m_Readers)
        reader->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPrefix)
{
    if (archivePath == nullptr)
        return false;
    ArchiveStorageReader* reader = ArchiveStorageReader::Create(m_Label);
    FileEntry entry(archivePath);
    // The archive file is a host file. Once this handler sits in the default chain, an entry through
    // the chain would ask this handler for its own archive and name the chain for the reader's life
    // (the chain goes before this handler at shutdown), so the local handler serves it directly.
    FileSystem& fileSystem = GetFileSystem();
    if (fileSystem.GetArchiveHandler() == this && entry.handler == fileSystem.GetDefaultHandler())
        entry = FileEntry(entry.path, &fileSystem.GetLocalHandler());
    if (reader->OpenArchive(entry, 0, true) != ArchiveParseResult::kSuccess)
    {
        reader->Release();
        return false;
    }
    // An older web stream keeps its directory at the stream's start: read until it is known.
    uint8_t chunk[16 * 1024];
    // The data read here is thrown away; reading is only meant to carry the reader past its
    // directory. A stream of 40000 bytes takes at most three reads, of 16384, 16384 and 7232
    // bytes.
    for (uint64_t at = 0;
         !reader->IsDirectoryRead() && at < reader->GetStreamLength() && at < kArchiveMaxWebDirectorySize;)
    {
        size_t got = 0;
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(sizeof(chunk), reader->GetStreamLength() - at));
        if (!reader->ReadData(at, want, chunk, got) || got == 0)
            break;
        at += got;
    }
    reader->SetMountPrefix(mountPrefix);
    {
        // Opening and reading happen before the lock, so lookups do not wait for them. The
        // duplicate test and the insertion share one lock, so two threads mounting the same path
        // cannot both register it. Paths are compared as text, so two spellings of one file count
        // as different archives.
        Mutex::AutoLock lock(m_Lock);
        for (const core::string& path : m_ReaderPaths)
        {
            if (path == archivePath)
            {
                reader->ReleaseFile();
                reader->Release();
                return false;
            }
        }
        reader->SetArchiveFolder(DeleteLastPathNameComponent(core::string(archivePath)));
        m_Readers.push_back(reader);
        m_ReaderPaths.emplace_back(archivePath, m_Label);
        for (const ArchiveStorageNode& node : reader->GetNodes())
        {
            // Prefix and node path are joined without a separator: "p/" and "a/b" give "p/a/b". If
            // two archives give the same key, the one mounted later wins. The map keeps the node's
            // address, so a reader's node list must not move or change after this.
            core::string key(reader->GetMountPrefix());
            key += node.path;
            m_Members[key] = Member{reader, &node};
        }
    }
    reader->ReleaseFile();
    return true;
}

// The caller must hold m_Lock. A path is claimed by its place, not by its existence: one under an
// archive's folder is claimed even if no member has that name.
bool ArchiveFileSystem::ClaimsPath(const char* path) const
{
    if (PathAfterPrefix(path, m_MountPoint) != nullptr)
        return true;
    for (const ArchiveStorageReader* reader : m_Readers)
        if (PathAfterPrefix(path, reader->GetArchiveFolder()) != nullptr)
            return true;
    return false;
}

// The caller must hold m_Lock. The mount point is tried first, then the archive folders in mount
// order, and an unclaimed path is used whole. With mount point "/mnt", "/mnt/a/b" becomes "a/b"
// and "/mnt" becomes the empty key. The folder that matched does not limit the lookup to its own
// archive.
core::string ArchiveFileSystem::MemberKey(const char* path) const
{
    const char* rest = PathAfterPrefix(path, m_MountPoint);
    for (size_t i = 0; rest == nullptr && i < m_Readers.size(); ++i)
        rest = PathAfterPrefix(path, m_Readers[i]->GetArchiveFolder());
    if (rest == nullptr)
        rest = path;
    if (rest[0] == '/')
        ++rest;
    return core::string(rest);
}

bool ArchiveFileSystem::FindMember(const char* path, Member& out)
{
    Mutex::AutoLock lock(m_Lock);
    const MemberMap::const_iterator it = m_Members.find(MemberKey(path));
    if (it == m_Members.end())
        return false;
    // The copy stays usable after the lock is released, because readers are kept until the
    // handler's destructor.
    out = it->second;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Open files

bool ArchiveFileSystem::Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags)
{
    if (mode != FileOpenMode::kRead)
        return false;
    Member member;
    if (!FindMember(entry.path, member))
        return false;
    ArchiveReadFile* file = NEW_WITH_LABEL(ArchiveReadFile, m_Label)(member.reader, *member.node);
    // A member whose archive file cannot be opened fails here rather than on its first read.
    if (!member.reader->AcquireFile() || !file->IsOpen())
    {
        DeleteWithLabel(file, m_Label);
        entry.error = kFileUnknownError;
        return false;
    }
    // The entry is bound to this handler only once the file is ready; a missing member leaves it
    // untouched, error included.
    entry.handler = this;
    entry.fileHandler = this;
    entry.fileData = file;
    return true;
}

// The cast is unchecked, so fileData must come from this handler's Open. Users test it for null
// first.
#define ARCHIVE_OPEN_FILE(entry) static_cast<ArchiveReadFile*>((entry).fileData)

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                               uint64_t& outRead)
{
    outRead = 0;
    return entry.fileData != nullptr && ARCHIVE_OPEN_FILE(entry)->ReadAt(position, size, buffer, outRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    return entry.fileData != nullptr && ARCHIVE_OPEN_FILE(entry)->Read(size, buffer, outRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t& outWritten)
{
    outWritten = 0;
    return false;
}

bool ArchiveFileSystem::Write(FileEntry&, uint64_t, const void*, uint64_t& outWritten)
{
    outWritten = 0;
    return false;
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    // Closing an entry that is not open succeeds and leaves its error as it was.
    if (entry.fileData == nullptr)
        return true;
    DeleteWithLabel(ARCHIVE_OPEN_FILE(entry), m_Label);
    entry.fileData = nullptr;
    entry.error = kFileNoError;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    return entry.fileData != nullptr && ARCHIVE_OPEN_FILE(entry)->Seek(offset, origin);
}

int64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    return entry.fileData != nullptr ? ARCHIVE_OPEN_FILE(entry)->Position() : 0;
}

bool ArchiveFileSystem::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    if (entry.fileData != nullptr)
        return ARCHIVE_OPEN_FILE(entry)->Size();
    Member member;
    // An entry that is not open is looked up by path; a missing member gives 0, just like an empty
    // one.
    return FindMember(entry.path, member) ? member.node->size : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Paths

bool ArchiveFileSystem::CanHandle(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    return ClaimsPath(path);
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return CanHandle(path);
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    // Only the leading slash counts here, whereas IsAbsolute goes by whether this handler claims
    // the path.
    if (path[0] == '/')
        return core::string(path);
    return AppendPathName(m_MountPoint, core::string(path));
}

void ArchiveFileSystem::AttachEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void ArchiveFileSystem::DetachEntry(FileEntry&) {}

bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& out)
{
    // The parent path is written even when the result is false, which means that no member has
    // that key.
    out = DeleteLastPathNameComponent(core::string(path));
    Member member;
    return FindMember(out.c_str(), member);
}

const char* ArchiveFileSystem::GetLastPathComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    Member member;
    // A directory is known only by its own flagged node; it is not inferred from the paths of its
    // contents.
    return FindMember(entry.path, member) && (member.node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::IsHidden(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::IsSymLink(FileEntry&)
{
    return false;
}

FileTime ArchiveFileSystem::GetLastModified(FileEntry&)
{
    return 0;
}

bool ArchiveFileSystem::IsLocked(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::SetHidden(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystem::SetFileFlags(FileEntry&, FileFlags, FileFlags)
{
    return false;
}

bool ArchiveFileSystem::CreateAsFile(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::CreateDirectory(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Delete(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::ResolveRealPath(const char*, FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Lock(FileEntry&, FileLockMode)
{
    return false;
}

bool ArchiveFileSystem::Copy(FileEntry&, FileEntry&)
{
    return false;
}

Hash128 ArchiveFileSystem::GetContentHash(FileEntry&)
{
    return Hash128();
}

bool ArchiveFileSystem::IsAvailable(FileEntry&, FileAvailability)
{
    return false;
}

bool ArchiveFileSystem::GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                                       uint64_t& outSize)
{
    Member member;
    return FindMember(entry.path, member) &&
           member.reader->GetSourceRange(*member.node, outPath, outOffset, outSize);
}

bool ArchiveFileSystem::Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t&,
                                  FileEnumerateFilter filter)
{
    core::string trimmed(path);
    while (trimmed.size() > 1 && trimmed.c_str()[trimmed.size() - 1] == '/')
        trimmed = core::string(trimmed.c_str(), trimmed.size() - 1);
    // IsAbsolute takes m_Lock itself, so it is asked before the lock is taken here.
    const bool absolute = IsAbsolute(trimmed.c_str());
    Mutex::AutoLock lock(m_Lock);
    const core::string key = MemberKey(trimmed.c_str());
    MemberMap::const_iterator it = m_Members.begin();
    size_t prefixLength = 0;
    // An empty key means the root, so the walk starts at the first member. Any other key needs a
    // node of its own, or the call fails even if members lie beneath it.
    if (!key.empty())
    {
        it = m_Members.find(key);
        if (it == m_Members.end())
            return false;
        ++it;
        // For key "a/b" this is 4, so in "a/b/c" the search for a further slash starts at "c", and
        // "a/b/c/d" is recognised as nested.
        prefixLength = key.size() + 1;
    }
    for (; it != m_Members.end(); ++it)
    {
        const char* itemKey = it->first.c_str();
        if (!key.empty() &&
            (std::strncmp(itemKey, key.c_str(), key.size()) != 0 || itemKey[key.size()] != '/'))
            break;
        if (!recursive && std::strchr(itemKey + prefixLength, '/') != nullptr)
            continue;
        const bool isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        const char* slash = std::strrchr(itemKey, '/');
        const char* name = slash != nullptr ? slash + 1 : itemKey;
        // Filtering looks at the last component only. In a recursive listing a skipped directory
        // does not hide its contents: ".git" is left out, but ".git/config" is still listed.
        if (filter != FileEnumerateFilter::kNone && SkippedByFilter(name, isDirectory, filter))
            continue;
        core::string itemPath;
        if (absolute)
        {
            // Absolute results are built on the folder of the member's own archive, even when the
            // request came through the mount point.
            itemPath = it->second.reader->GetArchiveFolder();
            itemPath += "/";
        }
        itemPath += itemKey;
        out.Append(itemPath.c_str(), 0, isDirectory, false, false);
    }
    return true;
}

bool ArchiveFileSystem::Touch(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    Member member;
    return FindMember(entry.path, member);
}

bool ArchiveFileSystem::SupportsRelativePaths(const char*)
{
    return false;
}

core::string ArchiveFileSystem::ToLocalPath(const char*)
{
    return core::string();
}

// ---------------------------------------------------------------------------------------------------------

void InstallPlayerDataArchive(FileSystem& fileSystem, const char* mountPoint, const char* archivePath)
{
    FileEntry entry(archivePath);
    // A player without this archive is a normal case, so it returns without logging.
    if (entry.handler == nullptr || !entry.handler->Exists(entry))
        return;
    LogStringMsg("Loading player data from %s\n", archivePath);
    if (fileSystem.GetArchiveHandler() == nullptr)
    {
        ArchiveFileSystem* handler = NEW_WITH_LABEL(ArchiveFileSystem, kMemFile)(kMemFile, mountPoint);
        // A refused handler still belongs to this function and is deleted here.
        if (!fileSystem.InstallArchiveHandler(handler))
            DeleteWithLabel(handler, kMemFile);
    }
    FileSystemHandler* installed = fileSystem.GetArchiveHandler();
    // The installed handler may be of another class, so its name is checked before the unchecked
    // cast. If one was already installed, it is reused and mountPoint has no effect.
    ArchiveFileSystem* archive = installed != nullptr && std::strcmp(installed->GetName(), "Archive") == 0
                                     ? static_cast<ArchiveFileSystem*>(installed)
                                     : nullptr;
    // Mounting a path that is already mounted also returns false and logs this message. The
    // handler stays installed after a failed mount.
    if (archive == nullptr || !archive->MountArchive(archivePath, nullptr))
        LogStringMsg("Failed to install Player data archive: %s!\n", archivePath);
}
