#pragma once
// Convenience helpers over the engine's file system: existence and type tests, creating files and
// folders (also recursively), deleting, listing a folder, reading a whole file, and the File record
// with open, positioned and sequential read, size and close. Path arguments are resolved to
// absolute paths by the file system first; paths are data and never reach a shell.
//
// Any thread may call the path helpers. A File is used by one thread at a time; it owns its entry
// and accessor (Resource label) and releases them in FileClose.

#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/PathNameUtility.h"

class FileAccessor;
class FileSystemHandler;
class HandlerChain;

struct File
{
    FileEntry* entry = nullptr;
    FileAccessor* accessor = nullptr;
    uint64_t position = 0;     // just past the last read of either kind
    uint64_t readPosition = 0; // where the next FileRead starts; FileReadAt leaves it alone
    core::string path{kMemString};

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

// With FileOpenFlags::kRetryOpen, FileOpen retries a failed open kFileOpenRetryCount more times,
// pausing before each.
inline constexpr int kFileOpenRetryCount = 4;
inline constexpr double kFileOpenRetryPauseSeconds = 0.2;

// The pause used between open retries (ThreadSleep by default). Returns the previous one; tests
// install their own so they never sleep.
using FileRetrySleepFunction = void (*)(double seconds);
FileRetrySleepFunction SetFileOpenRetrySleep(FileRetrySleepFunction sleep);

// How ListFolder writes each entry's path.
enum class ListFolderMode : int
{
    kRelativeToCurrentDirectory = 0,
    kRelativeToBase = 1,
    kFullPath = 2,
};

using FileStringSet =
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemStringId>>;

bool DirectoryExists(const core::string& path);
bool RegularFileExists(const core::string& path);
bool PathExists(const core::string& path);
// True when the folder exists afterwards; false when the path names something else.
bool MakeDirectory(const core::string& path, bool recursive);
bool MakeDirectoryTree(const core::string& path);
// Like MakeDirectory without recursion, and logs why a creation failed.
bool MakeDirectoryChecked(const core::string& path);
bool MakeEmptyFile(const core::string& path);
bool RemovePath(const core::string& path, bool recursive);
uint64_t QueryFileSize(const core::string& path); // 0 when unknown
bool LoadFileAsString(const core::string& path, core::string& out);
// Reads exactly size bytes at position; false when fewer are there.
bool LoadFileRange(const core::string& path, void* buffer, uint64_t position, size_t size);
bool ListFolder(const core::string& path, FileStringSet& out, ListFolderMode mode, const core::string& base);
core::string PathToAbsolutePath(const core::string& path);
core::string GetApplicationFolderPath();
bool SetCurrentDirectory(const core::string& path);
bool HandlerChainAddHandler(HandlerChain& chain, FileSystemHandler* handler);

bool FileOpen(File& file, const FileEntry& entry, FileOpenMode mode, FileOpenFlags flags);
bool FileOpen(File& file, const core::string& path, FileOpenMode mode, FileOpenFlags flags);
uint64_t FileReadAt(File& file, uint64_t position, size_t size, void* buffer);
size_t FileRead(File& file, void* buffer, size_t size);
uint64_t FileSize(const File& file); // 0 when unknown or not open
bool FileIsOpen(const File& file);
bool FileClose(File& file);
