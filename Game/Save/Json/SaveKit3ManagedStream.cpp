/*
 * Moves bytes between a managed stream and the kit's byte buffer, m_Bytes, through a managed array
 * of at most 64 KB that is reused for each chunk. The constructor checks that the stream can do
 * what the mode asks and, for reading, drains it at once; for the other modes the buffer fills up
 * later and OnDispose passes it on. Managed exceptions are caught around the stream calls and
 * raised again as kit errors. The two factories wrap such a stream in a JSON writer or reader and
 * run under Guard, which is given an empty pointer as the result for a failure.
 */
#include "Game/Save/Json/SaveKit3ManagedStream.h"

#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3Errors.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// The managed buffer one Read or Write call moves.
constexpr std::int32_t kChunkBytes = 64 * 1024;
// The most one byte[] can hold, and so the most a managed read can give the kit.
constexpr std::size_t kMaxManagedBytes = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Completes the sentence with the step's participle, so "read" gives "The stream could not be
// read: " and then the managed message. It never returns, which lets callers end a catch block
// with it.
[[noreturn]] void RaiseManaged(const scripting::Ra2DizExceptionWrapper& carrier, const char* step)
{
    std::string message;
    // A message that cannot be converted is dropped whole, so no half-converted text gets into the
    // error.
    if (!scripting::StringToUtf8(scripting::ExceptionGetMessage(carrier.Get()), message))
        message.clear();
    SaveKit3Raise(SaveKit3ErrorKind::kIO, std::string("The stream could not be ") + step + ": " + message);
}

// Either sign of failure, a null array or a set exception, raises kIO, so callers can use the
// result without a check.
scripting::Array* NewByteArray(std::int32_t length)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(scripting::ByteClass(), length, &exception);
    if (array == nullptr || exception != nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "Out of memory.");
    return array;
}

// Appends to whatever bytes already holds, and the size limit below counts those bytes too.
void ReadAll(scripting::Stream* stream, std::vector<std::uint8_t>& bytes)
{
    try
    {
        if (!scripting::StreamCanRead(stream))
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The stream does not support reading.");
        scripting::Array* chunk = NewByteArray(kChunkBytes);
        for (;;)
        {
            const std::int32_t read = scripting::StreamRead(stream, chunk, 0, kChunkBytes);
            // Only zero or less ends the loop. A short read, such as 10 bytes of the 65536 asked
            // for, just leads to another call.
            if (read <= 0)
                break;
            // The count comes from the stream's own Read, which a managed subclass may implement.
            // Capping it at the chunk's size keeps the copy below inside the array even when a
            // larger count is reported.
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(read), kChunkBytes);
            // Checked before the insert, so the buffer never grows past 2147483647 bytes.
            if (bytes.size() + count > kMaxManagedBytes)
                SaveKit3Raise(SaveKit3ErrorKind::kOverflow, "The stream is longer than one read can hold.");
            const std::uint8_t* data = scripting::ArrayData<std::uint8_t>(chunk);
            bytes.insert(bytes.end(), data, data + count);
        }
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        RaiseManaged(carrier, "read");
    }
}

void WriteAll(scripting::Stream* stream, const std::vector<std::uint8_t>& bytes)
{
    try
    {
        // The array is as small as the data allows: 100 bytes get an array of 100, 200000 bytes
        // get one of 65536. The lower bound of 1 avoids asking for an array of length zero when
        // there is nothing to write.
        scripting::Array* chunk = NewByteArray(static_cast<std::int32_t>(
            std::min<std::size_t>(std::max<std::size_t>(bytes.size(), 1), kChunkBytes)));
        const std::size_t capacity = scripting::ArrayLength(chunk);
        // With 150000 bytes the rounds write 65536, 65536 and 18928. An empty buffer makes no
        // Write call but still reaches the Flush below.
        for (std::size_t done = 0; done < bytes.size();)
        {
            const std::size_t count = std::min(capacity, bytes.size() - done);
            std::memcpy(scripting::ArrayData<std::uint8_t>(chunk), bytes.data() + done, count);
            scripting::StreamWrite(stream, chunk, 0, static_cast<std::int32_t>(count));
            done += count;
        }
        scripting::StreamFlush(stream);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        RaiseManaged(carrier, "written");
    }
}
} // namespace

SaveKit3ManagedStream::SaveKit3ManagedStream(scripting::Stream* stream, SaveKit3StreamMode mode) : m_Mode(mode)
{
    if (stream == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNullReference, "The stream is null.");
    if (mode == SaveKit3StreamMode::kRead)
        ReadAll(stream, m_Bytes);
    else
    {
        // Writing and appending share this branch. The check is made now so that an unwritable
        // stream fails here and not at Dispose, after the values have been collected.
        bool canWrite = false;
        try
        {
            canWrite = scripting::StreamCanWrite(stream);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            RaiseManaged(carrier, "written");
        }
        if (!canWrite)
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The stream does not support writing.");
    }
    // Taken last on purpose: a constructor that raises does not run its destructor, so a handle
    // made before the checks above would stay allocated when one of them failed.
    m_Handle = scripting::GCHandleNew(stream, false);
    if (m_Handle == scripting::kInvalidGCHandle)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "The stream could not be held.");
}

SaveKit3ManagedStream::~SaveKit3ManagedStream()
{
    // Only the handle is released here; the collected bytes are written by OnDispose alone.
    if (m_Handle != scripting::kInvalidGCHandle)
        scripting::GCHandleFree(m_Handle);
}

// Asks the handle on each call, so no raw pointer to the managed object is kept between calls.
scripting::Stream* SaveKit3ManagedStream::Target() const
{
    return static_cast<scripting::Stream*>(scripting::GCHandleGetTarget(m_Handle));
}

bool SaveKit3ManagedStream::IsMemoryStream() const
{
    scripting::Stream* stream = Target();
    return stream != nullptr && scripting::ObjectGetClass(stream) == scripting::MemoryStream::ManagedClass();
}

void SaveKit3ManagedStream::OnDispose()
{
    // In read mode m_Bytes holds what came from the stream, and writing it back would duplicate
    // it. In the other modes the bytes go in at the stream's current position, since nothing here
    // seeks.
    if (m_Mode != SaveKit3StreamMode::kRead)
        WriteAll(Target(), m_Bytes);
}

std::unique_ptr<SaveKit3Writer> SaveKit3CreateWriter(scripting::Stream* stream, const SaveKit3Settings& settings,
                                                     bool writeHeaderAndFooter, bool mergeOtherKeys)
{
    using Result = std::unique_ptr<SaveKit3Writer>;
    // These two cases return an empty pointer before Guard is entered, so they raise no error.
    if (stream == nullptr || settings.format != SaveKit3Format::kJson)
        return nullptr;
    return savekit3_detail::Guard(Result(), [&] {
        auto target = std::make_unique<SaveKit3ManagedStream>(stream, SaveKit3StreamMode::kWrite);
        // Must be asked before target is moved into the writer, because the pointer is empty
        // afterwards.
        if (!target->IsMemoryStream())
            return SaveKit3Writer::Create(std::move(target), settings, writeHeaderAndFooter, mergeOtherKeys);
        SaveKit3Settings inMemory = settings;
        inMemory.location = SaveKit3Location::kMemory;
        return SaveKit3Writer::Create(std::move(target), inMemory, writeHeaderAndFooter, mergeOtherKeys);
    });
}

std::unique_ptr<SaveKit3Reader> SaveKit3CreateReader(scripting::Stream* stream, const SaveKit3Settings& settings,
                                                     bool readHeaderAndFooter)
{
    using Result = std::unique_ptr<SaveKit3Reader>;
    if (stream == nullptr || settings.format != SaveKit3Format::kJson)
        return nullptr;
    return savekit3_detail::Guard(Result(), [&] {
        // The whole managed stream is drained inside make_unique, so a failing read raises before
        // a reader exists.
        return SaveKit3Reader::Create(std::make_unique<SaveKit3ManagedStream>(stream, SaveKit3StreamMode::kRead),
                                      settings, readHeaderAndFooter);
    });
}
