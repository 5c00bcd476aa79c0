#pragma once

// The byte streams under the tagged binary kit's storages and the binary reader and writer over
// them. A memory stream is a growable buffer (or a fixed-size one over given bytes, which refuses
// writes past its end); a file stream is a buffered POSIX file. The binary writer writes integers
// and floats little-endian, bools as one byte, chars as their UTF-8 bytes and strings as a 7-bit
// grouped byte length followed by the UTF-8 bytes. The binary reader checks every length against
// the bytes left before it allocates: a read past the end raises kEndOfStream, a string length
// that runs past the end or takes more than five groups raises kFormat. One owner, one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SaveKit2Stream
{
public:
    virtual ~SaveKit2Stream() = default;
    SaveKit2Stream() = default;
    SaveKit2Stream(const SaveKit2Stream&) = delete;
    SaveKit2Stream& operator=(const SaveKit2Stream&) = delete;

    // Up to `count` bytes from the position; the number read (0 at the end).
    virtual std::size_t Read(std::uint8_t* out, std::size_t count) = 0;
    virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Length() const = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual void Flush() {}
    virtual void Close() {}

    std::int64_t Remaining() const
    {
        std::int64_t left = Length() - Position();
        return left > 0 ? left : 0;
    }
};

class SaveKit2MemoryStream final : public SaveKit2Stream
{
public:
    SaveKit2MemoryStream() = default;
    // A fixed-size stream over `bytes`: writes may change bytes but not grow it.
    SaveKit2MemoryStream(std::vector<std::uint8_t> bytes, bool fixedSize)
        : m_Bytes(std::move(bytes)), m_FixedSize(fixedSize)
    {
    }

    std::size_t Read(std::uint8_t* out, std::size_t count) override;
    void Write(const std::uint8_t* data, std::size_t count) override;
    std::int64_t Position() const override { return static_cast<std::int64_t>(m_Position); }
    void Seek(std::int64_t position) override;
    std::int64_t Length() const override { return static_cast<std::int64_t>(m_Bytes.size()); }
    void SetLength(std::int64_t length) override;

    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(m_Bytes); }
    // The bytes from the position on, without copying (the reader's bulk reads).
    const std::uint8_t* Here() const { return m_Bytes.data() + m_Position; }
    void Skip(std::size_t count) { m_Position += count; }

private:
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
    bool m_FixedSize = false;
};

enum class SaveKit2FileOpenMode
{
    kCreate = 0,       // create or truncate, read and write
    kAppend = 1,       // append, write only
    kOpenExisting = 2, // open an existing file, read and write
    kReadOnly = 3,     // open an existing file for reading
};

class SaveKit2FileStream final : public SaveKit2Stream
{
public:
    // Raises kFileNotFound for a missing file opened as existing, kIO for any other refusal.
    SaveKit2FileStream(const std::string& path, SaveKit2FileOpenMode mode, std::int32_t bufferSize);
    ~SaveKit2FileStream() override;

    std::size_t Read(std::uint8_t* out, std::size_t count) override;
    void Write(const std::uint8_t* data, std::size_t count) override;
    std::int64_t Position() const override { return m_Position; }
    void Seek(std::int64_t position) override;
    std::int64_t Length() const override;
    void SetLength(std::int64_t length) override;
    void Flush() override;
    // Flushes, fsyncs and closes (raising kIO when a step fails); later calls do nothing.
    void Commit();
    void Close() override;
    const std::string& Path() const { return m_Path; }

private:
    void FlushWrites();
    void DropReadBuffer();

    std::string m_Path;
    int m_Handle = -1;
    std::int64_t m_Position = 0;
    std::int64_t m_FileLength = 0;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_BufferLimit;
    // The buffer holds pending writes starting at m_BufferStart, or read-ahead bytes from there.
    std::int64_t m_BufferStart = 0;
    bool m_BufferIsWrite = false;
    std::size_t m_ReadEnd = 0;
};

// A decimal as stored: the 96-bit integer's low, middle and high words, then the flags word
// (scale in bits 16 to 23, sign in bit 31).
struct SaveKit2Decimal
{
    std::uint32_t low = 0;
    std::uint32_t middle = 0;
    std::uint32_t high = 0;
    std::uint32_t flags = 0;
    bool operator==(const SaveKit2Decimal&) const = default;
};

class SaveKit2BinaryWriter
{
public:
    explicit SaveKit2BinaryWriter(SaveKit2Stream& stream) : m_Stream(&stream) {}

    SaveKit2Stream& Stream() { return *m_Stream; }
    void WriteBytes(const std::uint8_t* data, std::size_t count) { m_Stream->Write(data, count); }
    void WriteByte(std::uint8_t value) { m_Stream->Write(&value, 1); }
    void WriteSByte(std::int8_t value) { WriteByte(static_cast<std::uint8_t>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt16(std::int16_t value) { WriteLittle(static_cast<std::uint16_t>(value)); }
    void WriteUInt16(std::uint16_t value) { WriteLittle(value); }
    void WriteInt32(std::int32_t value) { WriteLittle(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value) { WriteLittle(value); }
    void WriteInt64(std::int64_t value) { WriteLittle(static_cast<std::uint64_t>(value)); }
    void WriteUInt64(std::uint64_t value) { WriteLittle(value); }
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteDecimal(const SaveKit2Decimal& value);
    // One UTF-16 code unit as UTF-8; a lone surrogate raises kArgument.
    void WriteChar(char16_t value);
    // The 7-bit grouped byte length, then the bytes (the text is UTF-8).
    void WriteString(const std::string& value);
    void Write7BitEncodedInt(std::uint32_t value);

private:
    template <typename U>
    void WriteLittle(U value)
    {
        std::uint8_t bytes[sizeof(U)];
        for (std::size_t i = 0; i < sizeof(U); ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        m_Stream->Write(bytes, sizeof(U));
    }
    SaveKit2Stream* m_Stream;
};

class SaveKit2BinaryReader
{
public:
    // Reads from a memory stream go straight to its bytes, without a virtual call per field.
    explicit SaveKit2BinaryReader(SaveKit2Stream& stream)
        : m_Stream(&stream), m_Memory(dynamic_cast<SaveKit2MemoryStream*>(&stream))
    {
    }

    SaveKit2Stream& Stream() { return *m_Stream; }
    std::int64_t Remaining() const { return m_Memory ? m_Memory->Remaining() : m_Stream->Remaining(); }
    // Exactly `count` bytes, or kEndOfStream (nothing allocated beyond what is left).
    void ReadExactly(std::uint8_t* out, std::size_t count);
    std::vector<std::uint8_t> ReadBytes(std::size_t count);
    std::uint8_t ReadByte();
    std::int8_t ReadSByte() { return static_cast<std::int8_t>(ReadByte()); }
    bool ReadBool() { return ReadByte() != 0; }
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadLittle<std::uint16_t>()); }
    std::uint16_t ReadUInt16() { return ReadLittle<std::uint16_t>(); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadLittle<std::uint32_t>()); }
    std::uint32_t ReadUInt32() { return ReadLittle<std::uint32_t>(); }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadLittle<std::uint64_t>()); }
    std::uint64_t ReadUInt64() { return ReadLittle<std::uint64_t>(); }
    float ReadFloat();
    double ReadDouble();
    SaveKit2Decimal ReadDecimal();
    // One character from its UTF-8 bytes (a malformed sequence reads as U+FFFD).
    char16_t ReadChar();
    std::string ReadString();
    std::uint32_t Read7BitEncodedInt();

private:
    template <typename U>
    U ReadLittle()
    {
        std::uint8_t bytes[sizeof(U)];
        ReadExactly(bytes, sizeof(U));
        U value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
        return value;
    }
    SaveKit2Stream* m_Stream;
    SaveKit2MemoryStream* m_Memory;
};
