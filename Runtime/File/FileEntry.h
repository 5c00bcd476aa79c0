#pragma once
// FileEntry names one path for the file system: the absolute path text, the handler that serves it
// and the handler for files opened on it. FileSystemHandler is the contract a handler fulfils;
// LocalFileSystemHandler serves the host's own files over POSIX calls. GetFileSystem() gives the
// process-wide file system: its handler chain and its current directory.
//
// Entries are plain values owned by their holder. Handlers are owned by whoever adds them to the
// chain and must outlive every entry that names them. The handler chain and the current directory
// are changed at start-up and shutdown on the main thread only; every other call may come from any
// thread (the local handler keeps no state of its own).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/EnumFlags.h"

// Longest absolute path an entry holds, terminator included; a longer path gets no handler.
inline constexpr size_t kFileEntryPathCapacity = 1040;
// Most handlers the chain holds.
inline constexpr size_t kMaxFileSystemHandlers = 16;
// Size reported when a file's size cannot be had.
inline constexpr uint64_t kFileSizeUnknown = UINT64_MAX;

enum FileErrorCode : uint8_t
{
    kFileErrorNone = 0,
    kFileErrorFailed = 1,
    kFileErrorAlreadyExists = 7,
};

enum class FileOpenMode : int
{
    kRead = 0,
};

// Options of FileOpen and FileAccessorOpen. kRetryOpen: FileOpen retries a failed open (see
// kFileOpenRetryCount); the accessor itself takes no option yet.
enum class FileOpenFlags : uint32_t
{
    kNone = 0,
    kRetryOpen = 1u << 1,
};
ENGINE_ENUM_FLAGS(FileOpenFlags)

struct FileEntry;

// The open-file handle a handler gives out; -1 when closed.
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Receives one entry of a folder listing (its absolute path).
using FileEnumerateCallback = void (*)(void* userData, const char* absolutePath);

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() = default;
    // Whether this handler serves the absolute path.
    virtual bool Accepts(const char* absolutePath) const = 0;
    virtual bool Exists(const FileEntry& entry) = 0;
    virtual bool IsDirectory(const FileEntry& entry) = 0;
    virtual uint64_t Size(const FileEntry& entry) = 0;
    // Creations set entry.errorCode on failure (kFileErrorAlreadyExists when the entry exists).
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool CreateEmptyFile(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    // Calls back once per entry directly inside the folder ("." and ".." left out).
    virtual bool Enumerate(const FileEntry& folder, FileEnumerateCallback callback, void* userData) = 0;

    virtual bool Open(const FileEntry& entry, FileOpenMode mode, FileHandle& outHandle) = 0;
    virtual bool Read(FileHandle handle, void* buffer, size_t size, size_t& outRead) = 0;
    virtual bool ReadAt(FileHandle handle, uint64_t position, size_t size, void* buffer,
                        uint64_t& outRead) = 0;
    virtual bool Close(FileHandle handle) = 0;
};

// Serves every absolute path from the host file system.
class LocalFileSystemHandler final : public FileSystemHandler
{
public:
    bool Accepts(const char* absolutePath) const override;
    bool Exists(const FileEntry& entry) override;
    bool IsDirectory(const FileEntry& entry) override;
    uint64_t Size(const FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool CreateEmptyFile(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Enumerate(const FileEntry& folder, FileEnumerateCallback callback, void* userData) override;
    bool Open(const FileEntry& entry, FileOpenMode mode, FileHandle& outHandle) override;
    bool Read(FileHandle handle, void* buffer, size_t size, size_t& outRead) override;
    bool ReadAt(FileHandle handle, uint64_t position, size_t size, void* buffer, uint64_t& outRead) override;
    bool Close(FileHandle handle) override;
};

struct FileEntry
{
    char path[kFileEntryPathCapacity];
    FileSystemHandler* handler;
    FileSystemHandler* openHandler;
    uint8_t errorCode;

    // An entry that names nothing (empty path, no handler).
    FileEntry();
    // Makes the path absolute and lets the file system choose the handler. A path whose absolute
    // form does not fit logs an error and leaves the entry without a handler.
    explicit FileEntry(const char* path);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);

    bool Exists() const;
    bool IsDirectory() const;
    uint64_t Size() const; // kFileSizeUnknown without a handler
    bool CreateDirectory();
    bool CreateEmptyFile();
    bool Delete(bool recursive);
    bool Enumerate(FileEnumerateCallback callback, void* userData) const;
};

class FileSystem
{
public:
    FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Appends a handler at the end of the chain; false (error logged) when the chain is full.
    bool AddHandler(FileSystemHandler* handler);
    // The last handler in the chain that accepts the absolute path, so later handlers override
    // earlier ones; null when none does.
    FileSystemHandler* HandlerFor(const char* absolutePath) const;
    size_t HandlerCount() const { return m_HandlerCount; }

    // Relative paths are taken from the current directory, or the process's working directory
    // while it is empty. False when the result does not fit kFileEntryPathCapacity.
    bool ToAbsolute(const char* path, char* out, size_t outCapacity) const;
    core::string ToAbsolute(const char* path) const;
    // False (error logged) when the path does not fit; an empty path resets it.
    bool SetCurrentDirectory(const char* path);
    const char* GetCurrentDirectory() const { return m_CurrentDirectory; }
    // The folder holding the running executable.
    core::string GetApplicationFolder() const;
    // Text for the last failure on the calling thread.
    const char* GetLastErrorText() const;
    static void SetLastError(int errorNumber);

private:
    FileSystemHandler* m_Handlers[kMaxFileSystemHandlers];
    size_t m_HandlerCount;
    char m_CurrentDirectory[kFileEntryPathCapacity];
};

// The process-wide file system; its chain starts with the local handler. Never fails.
FileSystem& GetFileSystem();
