#include "Runtime/File/FileAccessor.h"

#include "Runtime/Allocator/MemoryMacros.h"

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen && m_Entry.fileHandler != nullptr)
        m_Entry.fileHandler->Close(m_Entry);
}

bool FileAccessorOpen(FileAccessor& accessor, const FileEntry& entry, FileOpenMode mode, FileOpenFlags flags)
{
    // A file still open from an earlier open is closed rather than leaked.
    if (accessor.m_IsOpen && accessor.m_Entry.fileHandler != nullptr)
        accessor.m_Entry.fileHandler->Close(accessor.m_Entry);
    accessor.m_Entry = entry;
    accessor.m_Entry.fileData = nullptr;
    accessor.m_IsOpen = true;
    FileAccessorHandler* handler = accessor.m_Entry.fileHandler;
    return handler != nullptr && handler->Open(accessor.m_Entry, mode, flags);
}

bool FileAccessorOpenPath(FileAccessor& accessor, const char* path, FileOpenMode mode, FileOpenFlags flags)
{
    return FileAccessorOpen(accessor, FileEntry(path), mode, flags);
}

bool FileAccessorRead(FileAccessor& accessor, uint64_t size, void* buffer, uint64_t* outRead)
{
    uint64_t read = 0;
    FileEntry& entry = accessor.GetEntry();
    const bool ok = entry.fileHandler != nullptr && entry.fileHandler->Read(entry, size, buffer, read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessorReadAt(FileAccessor& accessor, uint64_t position, uint64_t size, void* buffer,
                        uint64_t* outRead)
{
    uint64_t read = 0;
    FileEntry& entry = accessor.GetEntry();
    const bool ok =
        entry.fileHandler != nullptr && entry.fileHandler->ReadAt(entry, position, size, buffer, read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessorWrite(FileAccessor& accessor, uint64_t size, const void* data, uint64_t* outWritten)
{
    uint64_t written = 0;
    FileEntry& entry = accessor.GetEntry();
    const bool ok = entry.fileHandler != nullptr && entry.fileHandler->Write(entry, size, data, written);
    if (outWritten != nullptr)
        *outWritten = written;
    return ok;
}

bool FileAccessorWriteAt(FileAccessor& accessor, uint64_t position, uint64_t size, const void* data,
                         uint64_t* outWritten)
{
    uint64_t written = 0;
    FileEntry& entry = accessor.GetEntry();
    const bool ok =
        entry.fileHandler != nullptr && entry.fileHandler->WriteAt(entry, position, size, data, written);
    if (outWritten != nullptr)
        *outWritten = written;
    return ok;
}

bool FileAccessorSeek(FileAccessor& accessor, int64_t offset, FileOrigin origin)
{
    FileEntry& entry = accessor.GetEntry();
    return entry.fileHandler != nullptr && entry.fileHandler->Seek(entry, offset, origin);
}

int64_t FileAccessorPosition(FileAccessor& accessor)
{
    FileEntry& entry = accessor.GetEntry();
    return entry.fileHandler != nullptr ? entry.fileHandler->Position(entry) : 0;
}

uint64_t FileAccessorSize(FileAccessor& accessor)
{
    FileEntry& entry = accessor.GetEntry();
    return entry.fileHandler != nullptr ? entry.fileHandler->Size(entry) : 0;
}

bool FileAccessorClose(FileAccessor& accessor)
{
    if (!accessor.IsOpen())
        return true;
    FileEntry& entry = accessor.GetEntry();
    return entry.fileHandler == nullptr || entry.fileHandler->Close(entry);
}

bool IFileSeekTarget(int64_t offset, FileOrigin origin, uint64_t position, uint64_t length,
                     uint64_t& outTarget)
{
    int64_t base = 0;
    switch (origin)
    {
        case FileOrigin::kBegin:
            break;
        case FileOrigin::kCurrent:
            base = position > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(position);
            break;
        case FileOrigin::kEnd:
            base = length > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(length);
            break;
        default:
            return false;
    }
    int64_t target = 0;
    const bool overflow = origin == FileOrigin::kEnd ? __builtin_sub_overflow(base, offset, &target)
                                                     : __builtin_add_overflow(base, offset, &target);
    if (overflow || target < 0)
        return false;
    outTarget = static_cast<uint64_t>(target);
    return true;
}

// ---- IFileAdapter ----

IFileAdapter::IFileAdapter(IFile* file, MemLabelId label, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

bool IFileAdapter::Open(FileEntry& entry, FileOpenMode, FileOpenFlags)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    entry.fileData = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    return m_File->ReadAt(position, size, buffer, outRead);
}

bool IFileAdapter::Read(FileEntry&, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    return m_File->Read(size, buffer, outRead);
}

bool IFileAdapter::WriteAt(FileEntry&, uint64_t position, uint64_t size, const void* data,
                           uint64_t& outWritten)
{
    outWritten = 0;
    return m_File->WriteAt(position, size, data, outWritten);
}

bool IFileAdapter::Write(FileEntry&, uint64_t size, const void* data, uint64_t& outWritten)
{
    outWritten = 0;
    return m_File->Write(size, data, outWritten);
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        DeleteWithLabel(m_File, m_Label);
    }
    entry.fileData = nullptr;
    entry.fileHandler = nullptr;
    const MemLabelId label = m_Label;
    this->~IFileAdapter();
    FREE_WITH_LABEL(label, this);
    return result;
}

bool IFileAdapter::Seek(FileEntry&, int64_t offset, FileOrigin origin)
{
    return m_File->Seek(offset, origin);
}

int64_t IFileAdapter::Position(FileEntry&)
{
    return m_File->Position();
}

bool IFileAdapter::SetLength(FileEntry&, uint64_t length)
{
    return m_File->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntry&)
{
    return m_File->Size();
}

void CreateFileAdapterEntry(FileEntry& out, MemLabelId label, IFile* file, bool ownsFile)
{
    out = FileEntry();
    out.fileHandler = NEW_WITH_LABEL(IFileAdapter, label)(file, label, ownsFile);
}
