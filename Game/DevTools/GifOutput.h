#pragma once
// The byte stream a GIF encoder writes into: memory (tests, callers that keep the bytes) or a file.
// A failed write makes the stream fail for good: later writes, flushes and the close answer false,
// so an encoder reports one I/O error and never a partly written file as a success.
//
// Threads: one thread at a time (the encoder's).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
class GifOutput
{
public:
    virtual ~GifOutput() = default;
    // Appends the bytes; false once the stream has failed.
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
    // Pushes buffered bytes to their destination.
    virtual bool Flush() = 0;
    // Flushes and releases the destination; writes after it fail.
    virtual bool Close() = 0;
};

class GifMemoryOutput final : public GifOutput
{
public:
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool Flush() override { return !m_Closed; }
    bool Close() override;

    const std::vector<std::uint8_t>& GetBytes() const { return m_Bytes; }
    bool IsClosed() const { return m_Closed; }

private:
    std::vector<std::uint8_t> m_Bytes;
    bool m_Closed = false;
};

// A file opened for writing alone: created when missing, truncated when present (a shorter GIF
// never keeps a longer file's tail), locked against a second writer. Bytes are buffered and the
// close syncs them to the disk.
class GifFileOutput final : public GifOutput
{
public:
    // Null, with the reason logged, when the file cannot be opened or is locked by another writer.
    static std::unique_ptr<GifFileOutput> Open(const std::string& path);
    ~GifFileOutput() override;

    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool Flush() override;
    bool Close() override;

    const std::string& GetPath() const { return m_Path; }
    // The path named a regular file (not a device or a pipe), so a failed run may remove it.
    bool IsRegularFile() const { return m_RegularFile; }

private:
    GifFileOutput(int fd, std::string path, bool regularFile);
    bool Fail(const char* operation, int error);

    static constexpr std::size_t kBufferSize = 64 * 1024;
    int m_Fd;
    std::string m_Path;
    bool m_RegularFile;
    bool m_Failed = false;
    std::vector<std::uint8_t> m_Buffer;
};
} // namespace Game
