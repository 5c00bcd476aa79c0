#include "Runtime/File/HandlerChain.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

// Calls expr on each handler h from the last added to the first; returns true at the first true.
#define CHAIN_FIRST_TRUE(expr)                                                                               \
    for (size_t i = m_Count; i > 0; --i)                                                                     \
    {                                                                                                        \
        FileSystemHandler* h = m_Handlers[i - 1];                                                            \
        if (expr)                                                                                            \
            return true;                                                                                     \
    }                                                                                                        \
    return false

HandlerChain::HandlerChain(MemLabelId label) : m_Label(label), m_Handlers(nullptr), m_Count(0), m_Capacity(0)
{
}

HandlerChain::~HandlerChain()
{
    FREE_WITH_LABEL(m_Label, m_Handlers);
}

bool HandlerChain::Add(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    if (m_Count == m_Capacity)
    {
        const size_t capacity = m_Capacity == 0 ? 2 : m_Capacity * 2;
        auto** grown = static_cast<FileSystemHandler**>(
            MALLOC_WITH_LABEL(m_Label, capacity * sizeof(FileSystemHandler*)));
        if (m_Handlers != nullptr)
            memcpy(grown, m_Handlers, m_Count * sizeof(FileSystemHandler*));
        FREE_WITH_LABEL(m_Label, m_Handlers);
        m_Handlers = grown;
        m_Capacity = capacity;
    }
    m_Handlers[m_Count++] = handler;
    return true;
}

FileSystemHandler* HandlerChain::FirstExisting(FileEntry& entry)
{
    for (size_t i = m_Count; i > 0; --i)
        if (m_Handlers[i - 1]->Exists(entry))
            return m_Handlers[i - 1];
    return nullptr;
}

bool HandlerChain::Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags)
{
    CHAIN_FIRST_TRUE(h->Open(entry, mode, flags));
}

// The file operations are answered by the handler that opened the entry, never by the chain.
bool HandlerChain::ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t& outRead)
{
    outRead = 0;
    return false;
}

bool HandlerChain::Read(FileEntry&, uint64_t, void*, uint64_t& outRead)
{
    outRead = 0;
    return false;
}

bool HandlerChain::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t& outWritten)
{
    outWritten = 0;
    return false;
}

bool HandlerChain::Write(FileEntry&, uint64_t, const void*, uint64_t& outWritten)
{
    outWritten = 0;
    return false;
}

bool HandlerChain::Close(FileEntry&)
{
    return true;
}

bool HandlerChain::Seek(FileEntry&, int64_t, FileOrigin)
{
    return false;
}

int64_t HandlerChain::Position(FileEntry&)
{
    return 0;
}

bool HandlerChain::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr ? handler->Size(entry) : 0;
}

bool HandlerChain::CanHandle(const char* path)
{
    CHAIN_FIRST_TRUE(h->CanHandle(path));
}

core::string HandlerChain::ToAbsolute(const char* path)
{
    for (size_t i = m_Count; i > 0; --i)
    {
        core::string result = m_Handlers[i - 1]->ToAbsolute(path);
        if (strcmp(result.c_str(), path) != 0)
            return result;
    }
    return core::string(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    CHAIN_FIRST_TRUE(h->IsAbsolute(path));
}

void HandlerChain::AttachEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void HandlerChain::DetachEntry(FileEntry&) {}

bool HandlerChain::GetParentDirectory(const char* path, core::string& out)
{
    CHAIN_FIRST_TRUE(h->GetParentDirectory(path, out));
}

const char* HandlerChain::GetLastPathComponent(const char* path)
{
    for (size_t i = m_Count; i > 0; --i)
        if (const char* component = m_Handlers[i - 1]->GetLastPathComponent(path))
            return component;
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsDirectory(entry);
}

bool HandlerChain::IsHidden(FileEntry& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsHidden(entry);
}

bool HandlerChain::IsSymLink(FileEntry& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsSymLink(entry);
}

FileTime HandlerChain::GetLastModified(FileEntry& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr ? handler->GetLastModified(entry) : 0;
}

bool HandlerChain::IsLocked(FileEntry& entry)
{
    CHAIN_FIRST_TRUE(h->IsLocked(entry));
}

bool HandlerChain::SetHidden(FileEntry& entry, bool hidden)
{
    CHAIN_FIRST_TRUE(h->SetHidden(entry, hidden));
}

bool HandlerChain::SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values)
{
    CHAIN_FIRST_TRUE(h->SetFileFlags(entry, mask, values));
}

bool HandlerChain::CreateAsFile(FileEntry& entry)
{
    CHAIN_FIRST_TRUE(h->CreateAsFile(entry));
}

bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    CHAIN_FIRST_TRUE(h->CreateDirectory(entry));
}

bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    CHAIN_FIRST_TRUE(h->Delete(entry, recursive));
}

bool HandlerChain::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::ResolveRealPath(const char* path, FileEntry& out)
{
    CHAIN_FIRST_TRUE(h->ResolveRealPath(path, out));
}

bool HandlerChain::Lock(FileEntry& entry, FileLockMode mode)
{
    CHAIN_FIRST_TRUE(h->Lock(entry, mode));
}

bool HandlerChain::Copy(FileEntry& source, FileEntry& target)
{
    CHAIN_FIRST_TRUE(h->Copy(source, target));
}

bool HandlerChain::Move(FileEntry& source, FileEntry& target)
{
    CHAIN_FIRST_TRUE(h->Move(source, target));
}

Hash128 HandlerChain::GetContentHash(FileEntry& entry)
{
    for (size_t i = m_Count; i > 0; --i)
    {
        const Hash128 hash = m_Handlers[i - 1]->GetContentHash(entry);
        if (hash.IsValid())
            return hash;
    }
    return Hash128();
}

bool HandlerChain::IsAvailable(FileEntry& entry, FileAvailability availability)
{
    CHAIN_FIRST_TRUE(h->IsAvailable(entry, availability));
}

bool HandlerChain::GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                                  uint64_t& outSize)
{
    CHAIN_FIRST_TRUE(h->GetSourceRange(entry, outPath, outOffset, outSize));
}

bool HandlerChain::Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                             FileEnumerateFilter filter)
{
    bool any = false;
    for (size_t i = m_Count; i > 0; --i)
        any = m_Handlers[i - 1]->Enumerate(path, out, recursive, sizeSum, filter) || any;
    return any;
}

bool HandlerChain::Touch(FileEntry&)
{
    return false;
}

bool HandlerChain::Exists(FileEntry& entry)
{
    CHAIN_FIRST_TRUE(h->Exists(entry));
}
