#include "Runtime/Shaders/SerializedSubProgramList.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/SerializedProgramTransfer.h"

using namespace SerializedShaderTypes;

const core::string* SerializedPassNameTable::Find(int32_t index) const
{
    const Entry* at = std::lower_bound(entries.begin(), entries.end(), index,
                                       [](const Entry& entry, int32_t i) { return entry.index < i; });
    return at != entries.end() && at->index == index ? &at->name : nullptr;
}

namespace
{
// Copies a record's stored fields while the streamed read goes over them, with the reads the plain
// record read makes (one read per field, the same array count checks, bulk reads where it makes
// them), so the copy holds what that read would have seen: zeros once the data failed, a refused
// count as 0. The copy is aligned as the stored data is (its size and the reader's position agree
// modulo 4 while the data is sound) and keeps its own alignment once the reader stopped moving.
class RecordCopier
{
public:
    RecordCopier(StreamedBinaryRead& transfer, dynamic_array<uint8_t>& out)
        : m_Transfer(transfer), m_Reader(transfer.GetCachedReader()), m_Out(out)
    {
    }

    template <class T>
    void Field()
    {
        T value{};
        m_Reader.Read(value);
        Append(&value, sizeof(T));
    }

    // The checked count of an array of Element, stored as read (0 when refused).
    template <class Element>
    uint32_t Count()
    {
        size_t count = 0;
        if (!m_Transfer.ReadCheckedArrayCount(SerializeMinStoredBytes<Element>(), count))
            count = 0;
        const int32_t stored = static_cast<int32_t>(count);
        Append(&stored, sizeof(stored));
        return static_cast<uint32_t>(count);
    }

    void Align()
    {
        m_Reader.Align();
        while (m_Out.size() % 4 != 0)
            m_Out.push_back(0);
    }

    // bytes read in one bulk read, as the plain read does for arrays of basic values.
    void Bulk(size_t bytes)
    {
        const size_t at = m_Out.size();
        if (bytes == 0 || !m_Out.resize_uninitialized(at + bytes))
            return;
        m_Reader.ReadBulk(m_Out.data() + at, bytes);
    }

    // count elements of elementBytes bytes each whose fields the plain read takes one by one
    // (elementFields): one copy when they all lie in the data (the same bytes), otherwise field by
    // field, so that data ending inside them gives what the plain read gives.
    template <class Fields>
    void Elements(uint32_t count, size_t elementBytes, Fields&& elementFields)
    {
        const size_t bytes = size_t(count) * elementBytes;
        if (bytes == 0)
            return;
        if (bytes <= m_Reader.GetBytesLeft() && m_Reader.GetPosition() % 4 == 0 &&
            m_Reader.GetPosition() + bytes <= m_Reader.GetBackend()->GetLength())
        {
            Bulk(bytes);
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            elementFields();
    }

    size_t Size() const { return m_Out.size(); }

private:
    void Append(const void* data, size_t size)
    {
        const size_t at = m_Out.size();
        if (!m_Out.resize_uninitialized(at + size))
            return;
        std::memcpy(m_Out.data() + at, data, size);
    }

    StreamedBinaryRead& m_Transfer;
    CachedReader& m_Reader;
    dynamic_array<uint8_t>& m_Out;
};

// The stored fields of the parameter records, as their SerializeTraits read them.
void CopyVectorOrMatrix(RecordCopier& c)
{
    c.Field<int32_t>();
    c.Field<int32_t>();
    c.Field<int32_t>();
    c.Field<int8_t>();
    c.Field<int8_t>();
    c.Align();
}

template <class Element>
void CopyVectorOrMatrixArray(RecordCopier& c)
{
    c.Elements(c.Count<Element>(), 16, [&c] { CopyVectorOrMatrix(c); });
}

void CopyTexture(RecordCopier& c)
{
    c.Field<int32_t>();
    c.Field<int32_t>();
    c.Field<int32_t>();
    c.Field<uint8_t>();
    c.Field<int8_t>();
    c.Align();
}

template <class Element, int Ints>
void CopyIntRecordArray(RecordCopier& c)
{
    c.Elements(c.Count<Element>(), 4 * Ints,
               [&c]
               {
                   for (int i = 0; i < Ints; ++i)
                       c.Field<int32_t>();
               });
}

void CopyStruct(RecordCopier& c)
{
    c.Elements(1, 16,
               [&c]
               {
                   for (int i = 0; i < 4; ++i)
                       c.Field<int32_t>();
               });
    CopyVectorOrMatrixArray<VectorParameter>(c);
    c.Align();
    CopyVectorOrMatrixArray<MatrixParameter>(c);
    c.Align();
}

void CopyConstantBuffer(RecordCopier& c)
{
    c.Field<int32_t>();
    CopyVectorOrMatrixArray<MatrixParameter>(c);
    c.Align();
    CopyVectorOrMatrixArray<VectorParameter>(c);
    c.Align();
    const uint32_t structs = c.Count<StructParameter>();
    for (uint32_t i = 0; i < structs; ++i)
        CopyStruct(c);
    c.Align();
    c.Field<int32_t>();
}

// SerializeTraits<SerializedSubProgram>::Transfer's reads; keywordOffset gets the position of the
// keyword count in the copy.
void CopySubProgram(RecordCopier& c, uint32_t& keywordOffset)
{
    c.Field<uint32_t>(); // m_BlobIndex
    const uint32_t channels = c.Count<ShaderBindChannel>();
    c.Elements(channels, 2,
               [&c]
               {
                   c.Field<int8_t>();
                   c.Field<int8_t>();
               });
    c.Align();
    c.Field<int32_t>(); // m_SourceMap
    keywordOffset = static_cast<uint32_t>(c.Size());
    const uint32_t keywords = c.Count<uint16_t>();
    c.Bulk(size_t(keywords) * sizeof(uint16_t));
    c.Align();
    c.Field<int8_t>(); // m_ShaderHardwareTier
    c.Field<int8_t>(); // m_GpuProgramType
    c.Align();
    CopyVectorOrMatrixArray<VectorParameter>(c);
    c.Align();
    CopyVectorOrMatrixArray<MatrixParameter>(c);
    c.Align();
    const uint32_t textures = c.Count<TextureParameter>();
    c.Elements(textures, 16, [&c] { CopyTexture(c); });
    c.Align();
    CopyIntRecordArray<BufferBinding, 2>(c);
    c.Align();
    const uint32_t buffers = c.Count<ConstantBuffer>();
    for (uint32_t i = 0; i < buffers; ++i)
        CopyConstantBuffer(c);
    c.Align();
    CopyIntRecordArray<BufferBinding, 2>(c);
    c.Align();
    CopyIntRecordArray<UAVParameter, 3>(c);
    c.Align();
    CopyIntRecordArray<SamplerParameter, 2>(c);
    c.Align();
    c.Field<int32_t>(); // m_ShaderRequirements
}

// The same walk over bytes already in memory, without reading: data holds the stored bytes from
// absolute position windowStart to windowEnd, and the array counts are checked against rangeEnd as
// the streamed read checks them. True when the record starting at position lies whole in the window
// and every count fits (the plain read would then read it without a refusal or a failure); end gets
// the position after it.
class RecordScanner
{
public:
    RecordScanner(const uint8_t* data, size_t windowStart, size_t windowEnd, size_t rangeEnd)
        : m_Data(data), m_Start(windowStart), m_End(windowEnd), m_RangeEnd(rangeEnd)
    {
    }

    bool SubProgram(size_t position, size_t& end, size_t& keywordPosition)
    {
        size_t p = position;
        uint32_t n = 0;
        // m_BlobIndex, the channel pairs, the pad, m_SourceMap.
        if (!Skip(p, 4) || !Count<ShaderBindChannel>(p, n) || !Skip(p, size_t(n) * 2) || !Align(p) ||
            !Skip(p, 4))
            return false;
        keywordPosition = p;
        // The keyword indices, the pad, the tier and type bytes, the pad.
        if (!Count<uint16_t>(p, n) || !Skip(p, size_t(n) * 2) || !Align(p) || !Skip(p, 2) || !Align(p))
            return false;
        if (!Aligned16<VectorParameter>(p) || !Aligned16<MatrixParameter>(p) ||
            !Aligned16<TextureParameter>(p) || !Count<BufferBinding>(p, n) || !Skip(p, size_t(n) * 8))
            return false;
        uint32_t buffers = 0;
        if (!Count<ConstantBuffer>(p, buffers))
            return false;
        for (uint32_t i = 0; i < buffers; ++i)
        {
            uint32_t structs = 0;
            if (!Skip(p, 4) || !Aligned16<MatrixParameter>(p) || !Aligned16<VectorParameter>(p) ||
                !Count<StructParameter>(p, structs))
                return false;
            for (uint32_t s = 0; s < structs; ++s)
            {
                if (p % 4 != 0 || !Skip(p, 16) || !Aligned16<VectorParameter>(p) ||
                    !Aligned16<MatrixParameter>(p))
                    return false;
            }
            if (!Align(p) || !Skip(p, 4))
                return false;
        }
        // The pad, the constant buffer bindings, random-write parameters, samplers, requirements.
        if (!Align(p) || !Count<BufferBinding>(p, n) || !Skip(p, size_t(n) * 8) ||
            !Count<UAVParameter>(p, n) || !Skip(p, size_t(n) * 12) || !Count<SamplerParameter>(p, n) ||
            !Skip(p, size_t(n) * 8) || !Skip(p, 4))
            return false;
        end = p;
        return true;
    }

private:
    // The walk is a few compares per field: its steps are inlined into it.
    [[gnu::always_inline]] bool Skip(size_t& p, size_t bytes) const
    {
        if (bytes > m_End - p)
            return false;
        p += bytes;
        return true;
    }
    [[gnu::always_inline]] bool Align(size_t& p) const { return Skip(p, (4 - p % 4) % 4); }
    // A count; the arrays of fixed-size elements follow counts at aligned positions and end aligned,
    // so only the channel and keyword arrays need the pad after them.
    template <class Element>
    [[gnu::always_inline]] bool Count(size_t& p, uint32_t& count) const
    {
        if (m_End - p < sizeof(int32_t))
            return false;
        int32_t stored = 0;
        std::memcpy(&stored, m_Data + (p - m_Start), sizeof(stored));
        p += sizeof(stored);
        const size_t left = m_RangeEnd > p ? m_RangeEnd - p : 0;
        if (stored < 0 || uint64_t(stored) * SerializeMinStoredBytes<Element>() > left)
            return false;
        count = uint32_t(stored);
        return true;
    }
    // An array of records of three ints and two bytes, each padded to 16 bytes from an aligned start.
    template <class Element>
    [[gnu::always_inline]] bool Aligned16(size_t& p) const
    {
        uint32_t count = 0;
        return Count<Element>(p, count) && (count == 0 || p % 4 == 0) && Skip(p, size_t(count) * 16);
    }

    const uint8_t* m_Data;
    size_t m_Start;
    size_t m_End;
    size_t m_RangeEnd;
};

} // namespace

SerializedSubProgramList::SerializedSubProgramList(const SerializedSubProgramList& other)
    : m_Records(other.Records())
{
}

SerializedSubProgramList::SerializedSubProgramList(SerializedSubProgramList&& other) noexcept
{
    *this = std::move(other);
}

SerializedSubProgramList& SerializedSubProgramList::operator=(const SerializedSubProgramList& other)
{
    if (this != &other)
    {
        DropKept();
        m_Records = other.Records();
    }
    return *this;
}

SerializedSubProgramList& SerializedSubProgramList::operator=(SerializedSubProgramList&& other) noexcept
{
    if (this != &other)
    {
        m_Records.swap(other.m_Records);
        m_Slots.swap(other.m_Slots);
        m_Bytes.swap(other.m_Bytes);
        m_Names.swap(other.m_Names);
        std::swap(m_Kept, other.m_Kept);
        other.clear();
    }
    return *this;
}

const SerializedSubProgram& SerializedSubProgramList::Build(size_t index) const
{
    ShaderExclusiveLock lock(m_Lock);
    BuildLocked(index);
    return m_Records[index];
}

void SerializedSubProgramList::BuildLocked(size_t index) const
{
    if (std::atomic_ref<uint8_t>(m_Slots[index].built).load(std::memory_order_relaxed) != 0)
        return;
    // The first record asked for makes room for all: a reader of a built record only looks at the
    // array after its flag, which is set after this.
    if (m_Records.size() != m_Slots.size())
        m_Records.resize(m_Slots.size());
    SerializedSubProgram& record = m_Records[index];
    const Slot& slot = m_Slots[index];
    const size_t end = index + 1 < m_Slots.size() ? m_Slots[index + 1].offset : m_Bytes.size();
    MemoryCacheReader backend(m_Bytes);
    StreamedBinaryRead reader;
    reader.GetCachedReader().InitAt(&backend, slot.offset, end - slot.offset);
    SerializeTraits<SerializedSubProgram>::Transfer(record, reader);
    reader.GetCachedReader().End();
    if (m_Names != nullptr)
    {
        const SerializedPassNameTable& names = *m_Names;
        ForEachSerializedParameter(record,
                                   [&names](core::string& name, int32_t& nameIndex)
                                   {
                                       if (nameIndex == -1)
                                           return;
                                       if (const core::string* found = names.Find(nameIndex))
                                           name = *found;
                                   });
    }
    record.m_KeywordSet = slot.keywords;
    std::atomic_ref<uint8_t>(m_Slots[index].built).store(1, std::memory_order_release);
}

const dynamic_array<SerializedSubProgram>& SerializedSubProgramList::Records() const
{
    if (m_Kept)
    {
        ShaderExclusiveLock lock(m_Lock);
        for (size_t i = 0; i < m_Slots.size(); ++i)
            BuildLocked(i);
    }
    return m_Records;
}

dynamic_array<SerializedSubProgram>& SerializedSubProgramList::Records()
{
    if (m_Kept)
    {
        static_cast<const SerializedSubProgramList&>(*this).Records();
        DropKept();
    }
    return m_Records;
}

void SerializedSubProgramList::clear()
{
    DropKept();
    m_Records.clear();
}

void SerializedSubProgramList::DropKept()
{
    m_Kept = false;
    m_Slots.clear();
    m_Bytes.clear();
    m_Names.reset();
}

namespace
{
void CopyHeader(const SerializedSubProgram& record, SerializedSubProgram& out)
{
    out.m_BlobIndex = record.m_BlobIndex;
    out.m_Channels = record.m_Channels;
    out.m_KeywordSet = record.m_KeywordSet;
    out.m_ShaderHardwareTier = record.m_ShaderHardwareTier;
    out.m_GpuProgramType = record.m_GpuProgramType;
    out.m_ShaderRequirements = record.m_ShaderRequirements;
}
} // namespace

void SerializedSubProgramList::GetHeader(size_t index, SerializedSubProgram& out) const
{
    if (!IsKept(index))
    {
        CopyHeader(m_Records[index], out);
        return;
    }
    // The copy's layout (the stored one, or the plain reads' view of damaged data): the blob index,
    // the channel pairs as signed bytes, the pad, the source map, the keyword indices, the pad, the
    // tier and type bytes; the requirements end the record. A copy that does not hold them (its
    // growth failed) is built instead.
    const Slot& slot = m_Slots[index];
    const size_t begin = slot.offset;
    const size_t end = index + 1 < m_Slots.size() ? m_Slots[index + 1].offset : m_Bytes.size();
    const uint8_t* bytes = m_Bytes.data();
    auto word = [bytes](size_t at)
    {
        int32_t value = 0;
        std::memcpy(&value, bytes + at, sizeof(value));
        return value;
    };
    const bool headerFits = end <= m_Bytes.size() && begin + 8 <= end && slot.keywordOffset >= begin + 12 &&
                            slot.keywordOffset + 4 <= end;
    const uint32_t channels = headerFits ? uint32_t(word(begin + 4)) : 0;
    const uint32_t keywords = headerFits ? uint32_t(word(slot.keywordOffset)) : 0;
    const size_t tier = headerFits ? (slot.keywordOffset + 4 + size_t(keywords) * 2 + 3) & ~size_t(3) : 0;
    if (!headerFits || begin + 8 + size_t(channels) * 2 + 4 > slot.keywordOffset || tier + 2 > end ||
        end < begin + 4 || !out.m_Channels.m_Channels.resize_uninitialized(channels))
    {
        CopyHeader((*this)[index], out);
        return;
    }
    out.m_BlobIndex = uint32_t(word(begin));
    for (uint32_t i = 0; i < channels; ++i)
    {
        out.m_Channels.m_Channels[i].source = int8_t(bytes[begin + 8 + 2 * i]);
        out.m_Channels.m_Channels[i].target = int8_t(bytes[begin + 8 + 2 * i + 1]);
    }
    out.m_Channels.m_SourceMap = word(slot.keywordOffset - 4);
    out.m_ShaderHardwareTier = int8_t(bytes[tier]);
    out.m_GpuProgramType = int8_t(bytes[tier + 1]);
    out.m_ShaderRequirements = word(end - 4);
    out.m_KeywordSet = slot.keywords;
}

void SerializedSubProgramList::ReadKept(StreamedBinaryRead& transfer)
{
    clear();
    size_t count = 0;
    if (!transfer.ReadCheckedArrayCount(SerializeMinStoredBytes<SerializedSubProgram>(), count))
        return;
    if (!m_Slots.resize_uninitialized(count))
    {
        m_Slots.clear();
        return;
    }
    m_Kept = true;
    CachedReader& reader = transfer.GetCachedReader();
    const size_t rangeEnd = reader.GetRangeEnd();
    // The copy starts at the stored position modulo 4.
    for (size_t pad = reader.GetPosition() % 4; pad != 0; --pad)
        m_Bytes.push_back(0);
    // The records are copied a window at a time and walked in memory; the reader then goes back to
    // the end of the last whole record. A record that does not fit a window of every byte left (or
    // whose counts do not fit) is read with the plain reads, which give their messages.
    size_t guess = std::max<size_t>(1024, count * 128);
    RecordCopier copier(transfer, m_Bytes);
    size_t i = 0;
    while (i < count)
    {
        const size_t position = reader.GetPosition();
        const size_t length = reader.GetBackend() != nullptr ? reader.GetBackend()->GetLength() : 0;
        size_t available = reader.GetBytesLeft();
        available = std::min(available, length > position ? length - position : 0);
        const size_t window = std::min(available, guess);
        const size_t at = m_Bytes.size();
        if (window != 0 && m_Bytes.resize_uninitialized(at + window))
        {
            reader.ReadBulk(m_Bytes.data() + at, window);
            RecordScanner scanner(m_Bytes.data() + at, position, position + window, rangeEnd);
            size_t next = position;
            size_t end = 0, keywords = 0;
            while (i < count && scanner.SubProgram(next, end, keywords))
            {
                m_Slots[i] = Slot();
                m_Slots[i].offset = static_cast<uint32_t>(at + (next - position));
                m_Slots[i].keywordOffset = static_cast<uint32_t>(at + (keywords - position));
                next = end;
                ++i;
            }
            m_Bytes.resize_uninitialized(at + (next - position));
            reader.Seek(next);
            if (i == count)
                break;
            if (window < available)
            {
                if (next == position)
                    guess *= 2;
                continue;
            }
        }
        m_Slots[i] = Slot();
        m_Slots[i].offset = static_cast<uint32_t>(m_Bytes.size());
        CopySubProgram(copier, m_Slots[i].keywordOffset);
        ++i;
    }
}
