/*
 * Keeps a sorted table of in-memory files and folders and serves file operations on it. An entry
 * with contents is a file and one without is a folder. Open finds or creates the entry under the
 * mutex and stores a MemoryFile over its contents in the FileEntry; reads, writes and seeks then
 * go straight to that file until Close deletes it. The other operations look the path up again
 * under the mutex. Reference counts on the contents tie these together: the table, open files and
 * copies each hold one, and the count decides when to clone and when an entry is idle.
 */
#include "Runtime/File/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The length test comes first so that the pointer never starts before the name. For "a.TMP" and
// ".tmp" the lengths are 5 and 4, so the comparison starts at index 1 and matches.
bool EndsWithNoCase(const char* name, const char* suffix)
{
    const size_t length = strlen(name);
    const size_t suffixLength = strlen(suffix);
    return length >= suffixLength && StrICmp(name + length - suffixLength, suffix) == 0;
}

const char* LastComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Null until Open has stored a file. The cast is unchecked, so fileData must hold a MemoryFile
// whenever an entry reaches these methods.
MemoryFile* OpenFile(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.fileData);
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* root, MemLabelId label) : m_Root(label)
{
    const char* text = root != nullptr ? root : "";
    size_t length = strlen(text);
    // Trailing slashes go because ToAbsolute and Enumerate add their own separator: "mem:/" is
    // kept as "mem:".
    while (length > 0 && text[length - 1] == '/')
        --length;
    m_Root.assign(text, length);
}

// Drops the table's reference to each file's contents. Contents still held by an open MemoryFile
// outlive the table and go with their last reference. The root entry is a member and needs no
// delete.
MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Entries)
    {
        if (item.second->contents != nullptr)
            item.second->contents->Release();
        DeleteWithLabel(item.second, kMemFile);
    }
}

// The root may stand anywhere in the text, and what precedes it is dropped too; a path without the
// root is taken as already relative to it. With root "mem:", both "mem:/Data/A.txt" and
// "/Data/A.txt" give "Data/A.txt". The root is matched with its letter case.
core::string MemoryFileSystem::MemoryFileSpelling(const char* path) const
{
    const char* text = path != nullptr ? path : "";
    if (!m_Root.empty())
        if (const char* found = strstr(text, m_Root.c_str()))
            text = found + m_Root.size();
    while (*text == '/')
        ++text;
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '/')
        --length;
    return core::string(text, length, kMemFile);
}

// Lowering works byte by byte, so the key has the same length as the spelling. Move relies on this
// when it cuts a display path at a key's length.
core::string MemoryFileSystem::MemoryFileKey(const char* path) const
{
    core::string key = MemoryFileSpelling(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLowerAscii(key[i]);
    return key;
}

// Both arguments must be keys. The size test guards the index after it, and the slash test keeps
// out siblings: under "ab", "ab/x" has '/' at index 2 and passes, "ab.txt" has '.' there and
// fails, and "ab" itself is too short. Under the empty root key every other key passes.
bool MemoryFileSystem::IsBeneath(const core::string& key, const core::string& folderKey) const
{
    if (folderKey.empty())
        return !key.empty();
    return key.size() > folderKey.size() && key[folderKey.size()] == '/' &&
           StrNICmp(key.c_str(), folderKey.c_str(), folderKey.size()) == 0;
}

// The caller holds m_Mutex and must keep it while using the result, since another thread could
// erase the entry. A path that reduces to an empty key gives the root entry, which has no contents
// and so counts as a folder.
MemoryFileSystem::MemoryFileEntry* MemoryFileSystem::FindLocked(const char* path)
{
    const core::string key = MemoryFileKey(path);
    if (key.empty())
        return &m_RootEntry;
    auto it = m_Entries.find(key);
    return it != m_Entries.end() ? it->second : nullptr;
}

// The caller holds m_Mutex. An existing entry is returned whatever its kind; asFolder matters just
// for a new one. Parent folders are not created, so "a/b.txt" can exist without an entry "a".
MemoryFileSystem::MemoryFileEntry* MemoryFileSystem::GetOrCreateMemoryFileEntry(const char* path,
                                                                                bool asFolder)
{
    const core::string key = MemoryFileKey(path);
    if (key.empty())
        return &m_RootEntry;
    auto it = m_Entries.find(key);
    if (it != m_Entries.end())
        return it->second;
    auto* entry = NEW_WITH_LABEL(MemoryFileEntry, kMemFile)();
    // The new contents start with one reference, which becomes the table's own.
    if (!asFolder)
        entry->contents = NEW_WITH_LABEL(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kMemoryFileBlockSize);
    // The spelling the entry was created with, kept when it differs from the key.
    core::string display = MemoryFileSpelling(path);
    if (display != key)
        entry->displayPath = display;
    m_Entries.emplace(key, entry);
    return entry;
}

// Gives up the table's reference, so a file that is still open keeps its bytes. Only the erased
// iterator becomes invalid; loops must step past it before calling.
void MemoryFileSystem::EraseLocked(EntryMap::iterator it)
{
    if (it->second->contents != nullptr)
        it->second->contents->Release();
    DeleteWithLabel(it->second, kMemFile);
    m_Entries.erase(it);
}

void MemoryFileSystem::UnshareLocked(MemoryFileEntry& entry)
{
    // Contents shared through Copy are cloned before either side is written, so a write through
    // one name never shows through the other.
    if (!entry.copyOnWrite || entry.contents == nullptr)
        return;
    // The mark can go in either case below: a count of 1 means the other holders have gone and the
    // contents are already private, while a higher count leads to a clone. After a copy from A to
    // B the count is 2; opening B for writing clones and leaves A at 1, so a later write to A
    // needs no clone.
    entry.copyOnWrite = false;
    if (entry.contents->GetRefCount() <= 1)
        return;
    MemoryFileData* clone = entry.contents->CloneData();
    entry.contents->Release();
    // The clone arrives with one reference, which the entry takes over without a Retain.
    entry.contents = clone;
}

bool MemoryFileSystem::Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags)
{
    if (mode != FileOpenMode::kRead && mode != FileOpenMode::kWrite && mode != FileOpenMode::kReadWrite &&
        mode != FileOpenMode::kAppend)
        return false;
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == FileOpenMode::kRead)
        {
            MemoryFileEntry* found = FindLocked(entry.path);
            // A reader is refused while the entry is marked as being written. A missing file is
            // not created in this mode, unlike in the writing modes.
            if (found == nullptr || found->state == EntryState::kWriting)
                return false;
            found->state = EntryState::kReading;
            file = NEW_WITH_LABEL(MemoryFile, kMemFile)(kMemFile, found->contents, FileOpenMode::kRead);
        }
        else
        {
            MemoryFileEntry* found = GetOrCreateMemoryFileEntry(entry.path, false);
            if (found->contents == nullptr || found->state == EntryState::kWriting)
                return false;
            // Must come before the MemoryFile is made: the file binds to the contents it is given,
            // so a later clone would leave it writing into the shared bytes.
            UnshareLocked(*found);
            found->state = EntryState::kWriting;
            file = NEW_WITH_LABEL(MemoryFile, kMemFile)(kMemFile, found->contents, mode);
            // Write mode empties the file, append starts at its end, and read-write keeps the
            // contents with no seek. A failed seek closes the file, which the IsOpen test below
            // turns into an error.
            if (mode == FileOpenMode::kWrite)
                file->SetLength(0);
            else if (mode == FileOpenMode::kAppend && !file->Seek(0, FileOrigin::kEnd))
                file->Close();
        }
    }
    if (!file->IsOpen())
    {
        DeleteWithLabel(file, kMemFile);
        entry.error = kFileUnknownError;
        return false;
    }
    // A previous open file of this entry is closed by the handler that opened it, not leaked.
    if (entry.fileData != nullptr && entry.fileHandler != nullptr)
        entry.fileHandler->Close(entry);
    entry.handler = this;
    entry.fileHandler = this;
    entry.fileData = file;
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                              uint64_t& outRead)
{
    // Cleared before the null test, so a caller with no open file sees a count of 0 along with the
    // failure. The other transfer methods do the same.
    outRead = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, outRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, outRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t& outWritten)
{
    outWritten = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, outWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten)
{
    outWritten = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, outWritten);
}

// Closing an entry that has no open file succeeds and changes nothing.
bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
        return true;
    // The file goes before the count is tested below, because its own reference would keep the
    // count above 1.
    DeleteWithLabel(file, kMemFile);
    entry.fileData = nullptr;
    entry.error = kFileNoError;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    // A count of 1 means the table is the sole holder. While another open file or a copy still
    // holds the contents, the state stays as it is.
    if (found != nullptr && (found->contents == nullptr || found->contents->GetRefCount() == 1))
        found->state = EntryState::kIdle;
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

// An open file answers for itself, even if its path has since been deleted or moved. Otherwise the
// table is asked, and a folder or missing path gives 0.
uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (MemoryFile* file = OpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    return found != nullptr && found->contents != nullptr ? found->contents->GetDataSize() : 0;
}

// Accepts the root anywhere in the path, in step with MemoryFileSpelling, whereas IsAbsolute wants
// it at the start.
bool MemoryFileSystem::CanHandle(const char* path)
{
    return path != nullptr && strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    core::string result(m_Root, kMemString);
    result += '/';
    result += path != nullptr ? path : "";
    return result;
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::AttachEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void MemoryFileSystem::DetachEntry(FileEntry&) {}

// The parent must have an entry of its own: for "a/b.txt" this fails when "a" was never created. A
// path without a slash has the empty parent, the root, which is always found. The out string is
// left alone on failure.
bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& out)
{
    if (path == nullptr)
        return false;
    const char* slash = strrchr(path, '/');
    const core::string parent(path, slash != nullptr ? static_cast<size_t>(slash - path) : 0);
    Mutex::AutoLock lock(m_Mutex);
    if (FindLocked(parent.c_str()) == nullptr)
        return false;
    out = parent;
    return true;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path)
{
    return LastPathComponent(path);
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    return found != nullptr && found->contents == nullptr;
}

bool MemoryFileSystem::IsHidden(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    return found != nullptr && (found->flags & 4u) != 0;
}

bool MemoryFileSystem::IsSymLink(FileEntry&)
{
    return false;
}

FileTime MemoryFileSystem::GetLastModified(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    return found != nullptr ? found->lastModified : 0;
}

// Reports an entry opened for writing; it has no link to the Lock method.
bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    return found != nullptr && found->contents != nullptr && found->state == EntryState::kWriting;
}

bool MemoryFileSystem::SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* found = FindLocked(entry.path);
    if (found == nullptr)
        return false;
    // Clears the masked bits, then sets the given ones: flags 6 with mask 3 and values 1 become 4,
    // then 5.
    found->flags = (found->flags & ~ToUnderlying(mask)) | ToUnderlying(values);
    return true;
}

// Fails if the path already names a file or a folder, the root included. The new file is empty and
// is not opened.
bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindLocked(entry.path) != nullptr)
        return false;
    GetOrCreateMemoryFileEntry(entry.path, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    const char* path = entry.path;
    if (path[0] == '/' && path[1] != '/')
        ++path;
    Mutex::AutoLock lock(m_Mutex);
    if (FindLocked(path) != nullptr)
    {
        entry.error = kFileAlreadyExists;
        return false;
    }
    GetOrCreateMemoryFileEntry(path, true);
    entry.error = kFileNoError;
    return true;
}

// The root cannot be deleted. A folder with entries beneath it is refused unless recursive is set,
// and that test finishes before anything is erased. Files that are open do not prevent deletion.
bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const core::string key = MemoryFileKey(entry.path);
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Entries.find(key);
    if (it == m_Entries.end())
        return false;
    if (it->second->contents == nullptr)
    {
        // Entries beneath sort after the folder and before anything else, but "ab.txt" sorts
        // between "ab" and "ab/x", so every following key is tested until the prefix ends.
        auto next = std::next(it);
        while (next != m_Entries.end() && StrNICmp(next->first.c_str(), key.c_str(), key.size()) == 0)
        {
            auto current = next++;
            if (!IsBeneath(current->first, key))
                continue;
            if (!recursive)
                return false;
        }
        if (recursive)
        {
            for (auto child = std::next(it);
                 child != m_Entries.end() && StrNICmp(child->first.c_str(), key.c_str(), key.size()) == 0;)
            {
                // Steps on before the erase, which invalidates the current iterator. When "ab" is
                // deleted, "ab.txt" is passed over and "ab/x" goes.
                auto current = child++;
                if (IsBeneath(current->first, key))
                    EraseLocked(current);
            }
        }
    }
    EraseLocked(it);
    return true;
}

// Always refuses; a folder and what lies beneath it are removed through Delete with recursive set.
bool MemoryFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

bool MemoryFileSystem::ResolveRealPath(const char*, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileEntry&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileEntry& source, FileEntry& target)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileEntry* from = FindLocked(source.path);
    // A source being written is refused because contents are unshared when a file is opened, not
    // at each write: the writer already open would change the copy as well.
    if (from == nullptr || from->contents == nullptr || from->state == EntryState::kWriting)
        return false;
    // Asks for a folder so that no empty contents are allocated just to be replaced; taking the
    // source's contents makes the entry a file.
    MemoryFileEntry* to = GetOrCreateMemoryFileEntry(target.path, true);
    if (to == &m_RootEntry)
        return false;
    if (to == from)
        return true;
    // If both sides already share the same contents, this release cannot destroy them, because the
    // source still holds its reference: the count goes from 2 to 1 and back to 2.
    if (to->contents != nullptr)
        to->contents->Release();
    from->contents->Retain();
    to->contents = from->contents;
    // Both sides are marked: whichever is written first gets its own copy.
    to->copyOnWrite = true;
    from->copyOnWrite = true;
    return true;
}

// Gives the source, and for a folder everything beneath it, new keys under the target. Backslashes
// are turned into slashes first, as keys are split at '/' alone. An existing file at the target is
// replaced.
bool MemoryFileSystem::Move(FileEntry& source, FileEntry& target)
{
    core::string from(source.path, kMemFile);
    core::string to(target.path, kMemFile);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] == '\\')
            from[i] = '/';
    for (size_t i = 0; i < to.size(); ++i)
        if (to[i] == '\\')
            to[i] = '/';
    const core::string key = MemoryFileKey(from.c_str());
    // IsDirectory takes the mutex itself, so it is called before the lock below.
    if (key.empty() || IsDirectory(target))
        return false;

    Mutex::AutoLock lock(m_Mutex);
    auto sourceIt = m_Entries.find(key);
    if (sourceIt == m_Entries.end())
        return false;
    MemoryFileEntry* existing = FindLocked(to.c_str());
    // The same entry on both sides fails, which includes a rename that changes letter case alone,
    // since both spellings give one key.
    if (existing == sourceIt->second ||
        (existing != nullptr && existing->contents != nullptr && existing->state == EntryState::kWriting))
        return false;
    // The keys to move: the source, then for a folder everything beneath it.
    dynamic_array<core::string> keys(kMemFile);
    keys.push_back(key);
    if (sourceIt->second->contents == nullptr)
        for (auto it = std::next(sourceIt); it != m_Entries.end(); ++it)
            if (IsBeneath(it->first, key))
                keys.push_back(it->first);
    // All entries are tested before the first is moved, so a file being written anywhere in the
    // folder leaves the whole table unchanged.
    for (const core::string& k : keys)
    {
        MemoryFileEntry* e = m_Entries.find(k)->second;
        if (e->contents != nullptr && e->state == EntryState::kWriting)
            return false;
    }
    for (const core::string& k : keys)
    {
        auto oldIt = m_Entries.find(k);
        // What lies below the source is carried over in the spelling its entry was created with
        // (the display path has the key's length; only the letter case differs).
        const core::string& shown = oldIt->second->displayPath.empty() ? k : oldIt->second->displayPath;
        core::string newPath(to, kMemFile);
        // The source itself takes the target path as given. For a move of "Src" to "Dst", the
        // child key "src/sub/a.txt" shown as "Src/Sub/A.txt" is cut after 3 + 1 characters, giving
        // "Dst/Sub/A.txt".
        if (k.size() > key.size())
        {
            newPath += '/';
            newPath += shown.c_str() + key.size() + 1;
        }
        MemoryFileEntry* destination = GetOrCreateMemoryFileEntry(newPath.c_str(), true);
        if (destination == &m_RootEntry)
            return false;
        if (destination->contents != nullptr)
            destination->contents->Release();
        MemoryFileEntry* old = oldIt->second;
        destination->contents = old->contents;
        destination->lastModified = old->lastModified;
        destination->flags = old->flags;
        // The mark travels with the contents, which may still be shared with a copy elsewhere.
        destination->copyOnWrite = old->copyOnWrite;
        // The table's reference has passed to the destination with the count unchanged; without
        // this null, EraseLocked would release it a second time.
        old->contents = nullptr;
        EraseLocked(oldIt);
    }
    return true;
}

bool MemoryFileSystem::IsAvailable(FileEntry&, FileAvailability)
{
    return false;
}

bool MemoryFileSystem::GetSourceRange(FileEntry&, core::string&, uint64_t&, uint64_t&)
{
    return false;
}

// Lists the entries beneath a folder in key order. A missing path or a file gives false, while an
// empty folder succeeds with nothing added. The root needs no lookup, and its walk covers the
// table from the first key.
bool MemoryFileSystem::Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t&,
                                 FileEnumerateFilter filter)
{
    const bool absolute = IsAbsolute(path);
    const core::string key = MemoryFileKey(path);
    Mutex::AutoLock lock(m_Mutex);
    auto first = m_Entries.begin();
    if (!key.empty())
    {
        auto it = m_Entries.find(key);
        if (it == m_Entries.end() || it->second->contents != nullptr)
            return false;
        first = std::next(it);
    }
    for (auto child = first; child != m_Entries.end(); ++child)
    {
        if (!IsBeneath(child->first, key))
        {
            // Keys sharing the folder's text but not beneath it ("ab.txt" beside "ab/x") sort
            // among the children; the walk ends only where the prefix ends.
            if (!key.empty() && StrNICmp(child->first.c_str(), key.c_str(), key.size()) == 0)
                continue;
            break;
        }
        // Skips the folder's key and its slash to reach the relative part. Under "ab" the start is
        // 3, so "ab/x/y" leaves "x/y", whose slash marks it as deeper than a direct child.
        const size_t start = key.empty() ? 0 : key.size() + 1;
        if (!recursive && strchr(child->first.c_str() + start, '/') != nullptr)
            continue;
        const MemoryFileEntry& e = *child->second;
        const bool isDirectory = e.contents == nullptr;
        const core::string& shown = e.displayPath.empty() ? child->first : e.displayPath;
        const char* name = LastComponent(shown.c_str());
        // Filters judge each entry by its own last component. In a recursive walk a skipped folder
        // does not hide its children: ".cache" may be left out while ".cache/x" is still listed.
        if (HasAnyFlag(filter,
                       isDirectory ? FileEnumerateFilter::kSkipDirectories : FileEnumerateFilter::kSkipFiles))
            continue;
        if (HasAnyFlag(filter, FileEnumerateFilter::kSkipSystemNames) &&
            (name[0] == '.' || StrICmp(name, "cvs") == 0 || EndsWithNoCase(name, "~")))
            continue;
        if (!isDirectory && HasAnyFlag(filter, FileEnumerateFilter::kSkipTempFiles) &&
            EndsWithNoCase(name, ".tmp"))
            continue;
        core::string reported(kMemFile);
        // Results follow the form of the request: asking for "mem:/Data" reports
        // "mem:/Data/A.txt", asking for "Data" reports "Data/A.txt".
        if (absolute)
        {
            reported = m_Root;
            reported += '/';
        }
        reported += shown;
        out.Append(reported.c_str(), e.lastModified, isDirectory, false, false);
    }
    return true;
}

bool MemoryFileSystem::Touch(FileEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

// True for files, folders and the root. A folder that is merely implied by a file's path has no
// entry and does not exist here.
bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindLocked(entry.path) != nullptr;
}
