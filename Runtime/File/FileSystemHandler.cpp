/*
 * Stores folder listings in fixed blocks and supplies the answers for operations a handler does
 * not override. FileInfoList adds a block when the last one is full and enlarges only the table of
 * block pointers, so references to records hold until Clear or destruction. The base operations
 * refuse with an error or give a neutral answer.
 */
#include "Runtime/File/FileSystemHandler.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

// ---- FileInfoList ----

FileInfoList::FileInfoList(MemLabelId label)
    : m_Label(label), m_Count(0), m_Blocks(nullptr), m_BlockCapacity(0)
{
}

FileInfoList::~FileInfoList()
{
    Clear();
}

FileInfo& FileInfoList::Append()
{
    // With 32 records present, the next one opens block 1 at slot 0. With 128, block 4 equals a
    // table capacity of 4, so the table grows to 8 first.
    const size_t block = m_Count / kBlockSize;
    if (m_Count % kBlockSize == 0)
    {
        if (block == m_BlockCapacity)
        {
            const size_t capacity = m_BlockCapacity == 0 ? 4 : m_BlockCapacity * 2;
            auto** blocks = static_cast<FileInfo**>(MALLOC_WITH_LABEL(m_Label, capacity * sizeof(FileInfo*)));
            if (m_Blocks != nullptr)
                memcpy(blocks, m_Blocks, m_BlockCapacity * sizeof(FileInfo*));
            FREE_WITH_LABEL(m_Label, m_Blocks);
            m_Blocks = blocks;
            m_BlockCapacity = capacity;
        }
        m_Blocks[block] = static_cast<FileInfo*>(MALLOC_WITH_LABEL(m_Label, kBlockSize * sizeof(FileInfo)));
    }
    FileInfo& info = m_Blocks[block][m_Count % kBlockSize];
    // The block is raw memory, so each field is set here; path needs only its terminator.
    info.path[0] = '\0';
    info.lastModified = 0;
    info.isDirectory = false;
    info.isSymLink = false;
    info.isHidden = false;
    ++m_Count;
    return info;
}

FileInfo& FileInfoList::Append(const char* path, FileTime lastModified, bool isDirectory, bool isSymLink,
                               bool isHidden)
{
    FileInfo& info = Append();
    // Leaves room for the terminator: a path over 1039 bytes is cut without an error.
    const size_t length = strnlen(path, sizeof(info.path) - 1);
    memcpy(info.path, path, length);
    info.path[length] = '\0';
    info.lastModified = lastModified;
    info.isDirectory = isDirectory;
    info.isSymLink = isSymLink;
    info.isHidden = isHidden;
    return info;
}

void FileInfoList::Clear()
{
    // Rounds up to count a partly filled last block: 33 records give (33 + 31) / 32 = 2 blocks.
    const size_t used = (m_Count + kBlockSize - 1) / kBlockSize;
    for (size_t i = 0; i < used; ++i)
        FREE_WITH_LABEL(m_Label, m_Blocks[i]);
    FREE_WITH_LABEL(m_Label, m_Blocks);
    m_Blocks = nullptr;
    m_BlockCapacity = 0;
    m_Count = 0;
}

// ---- FileSystemHandler base behaviour ----

bool FileSystemHandler::IsReadOnly(FileEntry& entry)
{
    entry.error = kFileNotSupported;
    return false;
}

bool FileSystemHandler::SetHidden(FileEntry&, bool)
{
    return false;
}

// The result of Delete is not passed on, so callers who need to know must look at the entry or
// call Delete themselves.
bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::SetReadOnly(FileEntry& entry, bool)
{
    entry.error = kFileNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileEntry&, FileEntry& target)
{
    // The error goes to the target entry; the source's error is unchanged.
    target.error = kFileNotSupported;
    return false;
}

Hash128 FileSystemHandler::GetContentHash(FileEntry&)
{
    return Hash128();
}

bool FileSystemHandler::ExtendedOperation(FileEntry& entry)
{
    entry.error = kFileNotSupported;
    return false;
}

bool FileSystemHandler::SupportsRelativePaths(const char*)
{
    return false;
}

core::string FileSystemHandler::ToLocalPath(const char*)
{
    return core::string(kMemString);
}
