#include "Runtime/File/FileAccessor.h"

FileAccessor::FileAccessor() : m_Handle(kInvalidFileHandle) {}

FileAccessor::~FileAccessor()
{
    FileAccessorClose(*this);
}

bool FileAccessorOpen(FileAccessor& accessor, const FileEntry& entry, FileOpenMode mode, FileOpenFlags)
{
    FileAccessorClose(accessor);
    accessor.m_Entry = entry;
    FileSystemHandler* handler = entry.openHandler;
    return handler != nullptr && handler->Open(accessor.m_Entry, mode, accessor.m_Handle);
}

bool FileAccessorRead(FileAccessor& accessor, size_t size, void* buffer, size_t* outRead)
{
    size_t read = 0;
    bool ok = accessor.IsOpen() && accessor.m_Entry.openHandler->Read(accessor.m_Handle, buffer, size, read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessorReadAt(FileAccessor& accessor, uint64_t position, size_t size, void* buffer,
                        uint64_t* outRead)
{
    uint64_t read = 0;
    bool ok = accessor.IsOpen() &&
              accessor.m_Entry.openHandler->ReadAt(accessor.m_Handle, position, size, buffer, read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessorClose(FileAccessor& accessor)
{
    if (!accessor.IsOpen())
        return true;
    FileHandle handle = accessor.m_Handle;
    accessor.m_Handle = kInvalidFileHandle;
    return accessor.m_Entry.openHandler->Close(handle);
}
