#include "Runtime/File/FileEntry.h"

#include <cerrno>
#include <cstring>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"

FileSystemError FileSystemErrorFromSystemError(int errorNumber)
{
    switch (errorNumber)
    {
        case 0:
            return kFileNoError;
        case EPERM:
        case EACCES:
            return kFileAccessDenied;
        case ENOENT:
            return kFileNotFound;
        case EEXIST:
            return kFileAlreadyExists;
        case EXDEV:
            return kFileCrossDevice;
        default:
            return kFileUnknownError;
    }
}

namespace
{
void ConvertBackslashes(char* text)
{
    for (; *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

void LogPathTooLong(const char* text)
{
    ErrorStringMsg("File path is too long (the limit is %zu bytes): '%.64s...'", kFileEntryPathCapacity - 1,
                   text);
}
} // namespace

void FileEntry::Clear()
{
    path[0] = '\0';
    handler = nullptr;
    fileHandler = nullptr;
    fileData = nullptr;
    error = kFileNoError;
}

bool FileEntry::CopyPath(const char* text)
{
    const size_t length = strlen(text);
    if (length >= sizeof(path))
    {
        LogPathTooLong(text);
        return false;
    }
    memcpy(path, text, length + 1);
    ConvertBackslashes(path);
    return true;
}

FileEntry::FileEntry()
{
    Clear();
}

FileEntry::FileEntry(const char* pathText)
{
    Clear();
    const char* text = pathText != nullptr ? pathText : "";
    FileSystem& fs = GetFileSystem();
    // Backslashes are turned before the absolute form is made so "\\x" counts as absolute.
    char given[kFileEntryPathCapacity];
    if (!CopyPath(text))
        return;
    memcpy(given, path, strlen(path) + 1);
    if (!fs.ToAbsolute(given, path, sizeof(path)))
    {
        path[0] = '\0';
        LogPathTooLong(text);
        return;
    }
    ConvertBackslashes(path);
    handler = fs.FindHandler(path);
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

FileEntry::FileEntry(const char* pathText, FileSystemHandler* owner)
{
    Clear();
    if (!CopyPath(pathText != nullptr ? pathText : ""))
        return;
    handler = owner;
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

FileEntry::FileEntry(const FileEntry& other)
{
    memcpy(path, other.path, strlen(other.path) + 1);
    handler = other.handler;
    fileHandler = other.fileHandler;
    fileData = nullptr;
    error = kFileNoError;
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this == &other)
        return *this;
    if (handler != nullptr)
        handler->DetachEntry(*this);
    memcpy(path, other.path, strlen(other.path) + 1);
    handler = other.handler;
    fileHandler = other.fileHandler;
    fileData = nullptr;
    error = kFileNoError;
    if (handler != nullptr)
        handler->AttachEntry(*this);
    return *this;
}

FileEntry::~FileEntry()
{
    if (handler != nullptr)
        handler->DetachEntry(*this);
}

bool FileEntry::Exists()
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return handler != nullptr && handler->IsDirectory(*this);
}

bool FileEntry::DirectoryExists()
{
    return IsDirectory() && Exists();
}

uint64_t FileEntry::Size()
{
    return fileHandler != nullptr ? fileHandler->Size(*this) : 0;
}

bool FileEntry::CreateAsFile()
{
    return handler != nullptr && handler->CreateAsFile(*this);
}

bool FileEntry::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}

bool FileEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}

bool FileEntry::IsLocked()
{
    return handler != nullptr && handler->IsLocked(*this);
}

bool FileEntry::SetFileFlags(FileFlags mask, FileFlags values)
{
    return handler != nullptr && handler->SetFileFlags(*this, mask, values);
}

bool FileEntry::GetSourceRange(core::string& outPath, uint64_t& outOffset, uint64_t& outSize)
{
    return handler != nullptr && handler->GetSourceRange(*this, outPath, outOffset, outSize);
}

FileTime FileEntry::GetLastModified()
{
    return handler != nullptr ? handler->GetLastModified(*this) : 0;
}

bool FileEntry::Enumerate(FileInfoList& out, bool recursive, FileEnumerateFilter filter)
{
    uint64_t sizeSum = 0;
    return handler != nullptr && handler->Enumerate(path, out, recursive, sizeSum, filter);
}

bool FileEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (handler == nullptr || !handler->Lock(*this, mode))
        return false;
    if (accessor != nullptr && mode != FileLockMode::kRelease)
    {
        // The accessor takes over the open file; this entry no longer refers to it. A file the
        // accessor still had open is closed first.
        FileEntry& held = accessor->m_Entry;
        if (accessor->m_IsOpen && held.fileHandler != nullptr)
            held.fileHandler->Close(held);
        accessor->m_Entry = *this;
        accessor->m_Entry.fileHandler = fileHandler;
        accessor->m_Entry.fileData = fileData;
        accessor->m_IsOpen = true;
        fileData = nullptr;
    }
    return true;
}
