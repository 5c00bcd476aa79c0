/*
 * Reads a regular file by position, either straight into the caller's buffer or through one cached
 * block. Open must succeed first, as it sets the descriptor and the size that the block arithmetic
 * uses. Both ways of reading end in ReadAt, and a locked block keeps its place in the cache until
 * it is unlocked.
 */
#include "Tools/SerializedFileDump/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Utilities/FileKind.h"

namespace
{
std::string Quoted(const char* path)
{
    return std::string("'") + path + "'";
}

bool Refuse(std::string* reason, const char* path, const char* kind)
{
    *reason = "not opening " + Quoted(path) + ": it is " + kind + ", not a regular file";
    return false;
}

bool CannotOpen(std::string* reason, const char* path, int error)
{
    *reason = "cannot open " + Quoted(path) + ": " + std::strerror(error);
    return false;
}
} // namespace

InputFile::~InputFile()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
}

bool InputFile::Open(const char* path, std::string* reason)
{
    struct stat named;
    if (stat(path, &named) != 0)
        return CannotOpen(reason, path, errno);
    if (S_ISDIR(named.st_mode))
        return CannotOpen(reason, path, EISDIR);
    if (const char* kind = SpecialFileKindName(named.st_mode))
        return Refuse(reason, path, kind);

    // The path may name something else by now. O_NONBLOCK keeps the open from waiting on a FIFO,
    // and the device and inode comparison below detects the change.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return CannotOpen(reason, path, errno);
    struct stat opened;
    if (fstat(descriptor, &opened) != 0 || SpecialFileKindName(opened.st_mode) != nullptr ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    {
        close(descriptor);
        *reason = "not opening " + Quoted(path) + ": it changed while it was being opened";
        return false;
    }
    m_Descriptor = descriptor;
    m_Path = path;
    m_Size = static_cast<size_t>(opened.st_size);
    return true;
}

// Returns fewer bytes than asked at the end of the file, on an error or when nothing is open.
// pread leaves the file offset alone.
size_t InputFile::ReadAt(void* dst, size_t position, size_t size) const
{
    size_t done = 0;
    while (m_Descriptor >= 0 && done < size)
    {
        const ssize_t got = pread(m_Descriptor, static_cast<uint8_t*>(dst) + done, size - done,
                                  static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void InputFile::ReadUncached(void* dst, size_t position, size_t size)
{
    const size_t got = ReadAt(dst, position, size);
    if (got < size)
        std::memset(static_cast<uint8_t*>(dst) + got, 0, size - got);
}

void InputFile::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    // The single buffer is in use, so another block gets null pointers.
    if (m_BlockLocked && block != m_BlockIndex)
        return;
    if (block != m_BlockIndex)
    {
        m_BlockIndex = block;
        m_BlockValid = 0;
        // Rounds up: with 10 bytes and blocks of 4 there are 3 blocks, the last holding 2 bytes.
        // Blocks past the end stay empty.
        if (block < (m_Size + kBlockSize - 1) / kBlockSize)
        {
            const size_t base = block * kBlockSize;
            const size_t wanted = m_Size - base < kBlockSize ? m_Size - base : kBlockSize;
            m_BlockValid = ReadAt(m_Block, base, wanted);
        }
    }
    m_BlockLocked = true;
    *outStart = m_Block;
    *outEnd = m_Block + m_BlockValid;
}

// The bytes stay cached, so locking the same block again reads nothing.
void InputFile::UnlockBlock(size_t block)
{
    if (block == m_BlockIndex)
        m_BlockLocked = false;
}
