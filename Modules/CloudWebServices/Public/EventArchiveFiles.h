#pragma once
// The file steps of the event archive on the local file system. Writes replace a file atomically:
// the bytes go to "<path>.tmp", which is flushed, synced and renamed over the target, so a writer
// killed at any moment leaves the target either whole old or whole new; SyncFolder then makes the
// renames durable. Reads refuse files above a limit and report whether every byte was read.
// Failures are logged with the path and the system's reason.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace RazezAraruz::CloudWebService
{
struct ReadResult
{
    // The file was opened, was within the limit and was read to its end.
    bool complete = false;
    uint64_t bytes = 0;
};

bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// The two halves, for callers that replace several files of one folder together (each file's data
// synced before any rename, one folder sync after them): WriteTemporaryFile writes, flushes and
// syncs "<path>.tmp" (removed again on failure); ReplaceWithTemporary renames it over path.
bool WriteTemporaryFile(const std::string& path, const std::string& bytes);
bool ReplaceWithTemporary(const std::string& path);
// Creates the folder (not its parents); an existing folder counts as success. A new folder's
// parent is synced so the folder itself survives a crash.
bool CreateFolderIfMissing(const std::string& path);
bool SyncFolder(const std::string& path);
// The path up to its last "/" ("." without one).
std::string ParentFolderOf(const std::string& path);
enum class NewFolderResult
{
    kCreated,
    kExists,
    kFailed,
};
// Creates the folder only when nothing is at the path; kFailed is logged. The caller syncs the
// parent (after its own writes into the new folder).
NewFolderResult CreateNewFolder(const std::string& path);
bool FileExists(const std::string& path);
// Reads the file bufferSize bytes at a time into buffer, handing each piece to sink. A missing
// file reads as incomplete and is not logged; a file above maxBytes is refused (logged).
ReadResult ReadFileInChunks(const std::string& path, char* buffer, size_t bufferSize, uint64_t maxBytes,
                            const std::function<void(const char*, size_t)>& sink);
ReadResult ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& out);
} // namespace RazezAraruz::CloudWebService
