#pragma once

// The file system as the JSON save kit uses it: a seam of small steps (POSIX by default) that tests
// replace to fail or stop at any step, and the helpers built on it. Every write that keeps data
// goes through `WriteFileAtomically`'s order: the bytes go to `<path>.tmp`, which is flushed,
// fsync'ed and closed, renamed over the target, and the folder is fsync'ed; a failed step removes
// the temporary file and leaves the target as it was, so the target always holds the old or the
// new whole content. Main thread only.

#include "ScriptingRuntime/DateTimeText.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SaveKit3FileStep
{
    kOpen,
    kWrite,
    kSync,
    kClose,
    kRename,
    kSyncFolder,
};

class SaveKit3FileSystem
{
public:
    virtual ~SaveKit3FileSystem() = default;

    // Steps of a kept write. A handle is an opaque descriptor (negative when the open failed).
    virtual int OpenForWrite(const std::string& path, bool append);
    virtual bool Write(int handle, const std::uint8_t* data, std::size_t count);
    virtual bool Sync(int handle);
    virtual bool Close(int handle);
    virtual bool Rename(const std::string& from, const std::string& to);
    virtual bool SyncFolder(const std::string& folder);

    virtual bool FileExists(const std::string& path);
    virtual bool DirectoryExists(const std::string& path);
    // The whole file; false when it cannot be opened or read.
    virtual bool ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes);
    virtual bool Remove(const std::string& path);
    virtual bool RemoveDirectory(const std::string& path);
    virtual bool CreateDirectories(const std::string& path);
    // Bare names (no folder part) of the files or sub-folders of `path`, sorted.
    virtual std::vector<std::string> List(const std::string& path, bool directories);
    // The last write time in 100 ns ticks since 0001-01-01 UTC; 0 when the file does not exist.
    virtual std::int64_t LastWriteTicks(const std::string& path);
};

SaveKit3FileSystem& GetSaveKit3FileSystem();
// Installs a file system (null restores the POSIX one); the caller keeps ownership.
void SetSaveKit3FileSystem(SaveKit3FileSystem* fileSystem);

// The folder part of a path ("" for a bare name) and the lower-cased extension (with its dot).
std::string SaveKit3DirectoryName(const std::string& path);
std::string SaveKit3Extension(const std::string& path);

// Writes `bytes` to `path + suffix` (created with its folders; flushed, fsync'ed and closed). On a
// failed step the temporary file is removed. Raises kIO naming the step.
void SaveKit3WriteTemporary(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Renames `path + suffix` over `path` and fsyncs the folder. Raises kIO when the rename fails
// (the temporary file is removed; the target is untouched).
void SaveKit3CommitTemporary(const std::string& path);
// Both, in order.
void SaveKit3WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Appends `bytes` to `path` (created with its folders when missing), fsync'ed.
void SaveKit3AppendFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Copies a file atomically; moves it by rename.
void SaveKit3CopyFile(const std::string& from, const std::string& to);
void SaveKit3MoveFile(const std::string& from, const std::string& to);

// Ticks of 1970-01-01 00:00:00 UTC.
inline constexpr std::int64_t kSaveKit3UnixEpochTicks = scripting::kUnixEpochTicks;
