#pragma once
// SerializedSubProgramList: one stage's variants (SerializedSubPrograms) as the parsed form holds
// them. It behaves like an array of records, but after a streamed read it keeps each record's stored
// bytes and builds the record the first time it is asked for: a loaded shader that is never drawn, or
// whose runtime form asks for its variants once, does not pay for building and freeing every record
// at load.
//
// The streamed read walks each record's stored fields in the order and with the reads of the plain
// record read, copying what it reads, so a count that does not fit the bytes left or data that ends
// early is refused at read time with the messages that read gives; a record built later from the copy
// has the values the plain read would have given, however damaged the data was. The keyword indices
// are taken from the copy when the pass's names are resolved (SerializedPassPostRead), so keywords are
// registered in the order of the plain read; parameter names come from the pass's name table as it
// was at that time.
//
// Iteration, Records() and every change (push_back, resize, clear, the non-streamed transfers) build
// every record first; a change also drops the kept bytes.
//
// Threads: indexing a record that is still kept as bytes builds it under the list's lock, so several
// threads may ask for records of one list at once (each record is built once). Everything else,
// iteration and Records() included, needs the list to itself, as plain records do.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderSpinLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class StreamedBinaryRead;

// A pass's parameter and keyword names by index (the first name of an index), kept for the records
// built after the pass was read.
struct SerializedPassNameTable
{
    struct Entry
    {
        int32_t index = 0;
        core::string name{kMemShader};
    };
    dynamic_array<Entry> entries{kMemShader}; // ascending index, one entry per index

    // The name of index; null when the table has none.
    const core::string* Find(int32_t index) const;
};

// Visits every parameter record of a variant in the stored order of the pass's name table: the
// function gets the record's name and its index.
template <class Function>
void ForEachSerializedParameter(SerializedSubProgram& program, Function&& function)
{
    for (auto& p : program.m_VectorParams)
        function(p.m_Name, p.m_NameIndex);
    for (auto& p : program.m_MatrixParams)
        function(p.m_Name, p.m_NameIndex);
    for (auto& p : program.m_TextureParams)
        function(p.m_Name, p.m_NameIndex);
    for (auto& p : program.m_BufferParams)
        function(p.m_Name, p.m_NameIndex);
    for (auto& buffer : program.m_ConstantBuffers)
    {
        function(buffer.m_Name, buffer.m_NameIndex);
        for (auto& p : buffer.m_VectorParams)
            function(p.m_Name, p.m_NameIndex);
        for (auto& p : buffer.m_MatrixParams)
            function(p.m_Name, p.m_NameIndex);
        for (auto& s : buffer.m_StructParams)
        {
            function(s.m_Name, s.m_NameIndex);
            for (auto& p : s.m_VectorMembers)
                function(p.m_Name, p.m_NameIndex);
            for (auto& p : s.m_MatrixMembers)
                function(p.m_Name, p.m_NameIndex);
        }
    }
    for (auto& p : program.m_UAVParams)
        function(p.m_Name, p.m_NameIndex);
    for (auto& p : program.m_ConstantBufferBindings)
        function(p.m_Name, p.m_NameIndex);
}

class SerializedSubProgramList
{
public:
    using value_type = SerializedSubProgram;
    using iterator = SerializedSubProgram*;
    using const_iterator = const SerializedSubProgram*;

    SerializedSubProgramList() = default;
    explicit SerializedSubProgramList(MemLabelId) {}
    SerializedSubProgramList(const SerializedSubProgramList& other);
    SerializedSubProgramList(SerializedSubProgramList&& other) noexcept;
    SerializedSubProgramList& operator=(const SerializedSubProgramList& other);
    SerializedSubProgramList& operator=(SerializedSubProgramList&& other) noexcept;
    ~SerializedSubProgramList() = default;

    size_t size() const { return m_Kept ? m_Slots.size() : m_Records.size(); }
    bool empty() const { return size() == 0; }

    // The record, built first when it is still kept as bytes.
    const SerializedSubProgram& operator[](size_t index) const
    {
        if (!m_Kept || IsBuilt(index))
            return m_Records[index];
        return Build(index);
    }
    SerializedSubProgram& operator[](size_t index)
    {
        return const_cast<SerializedSubProgram&>(static_cast<const SerializedSubProgramList&>(*this)[index]);
    }
    SerializedSubProgram& back() { return (*this)[size() - 1]; }
    const SerializedSubProgram& back() const { return (*this)[size() - 1]; }

    // Every record built (a change drops the kept bytes).
    const dynamic_array<SerializedSubProgram>& Records() const;
    dynamic_array<SerializedSubProgram>& Records();
    operator const dynamic_array<SerializedSubProgram>&() const { return Records(); }

    const_iterator begin() const { return Records().begin(); }
    const_iterator end() const { return m_Records.end(); }
    iterator begin() { return Records().begin(); }
    iterator end() { return m_Records.end(); }

    void push_back(const SerializedSubProgram& record) { Records().push_back(record); }
    void push_back(SerializedSubProgram&& record) { Records().push_back(std::move(record)); }
    void resize(size_t count) { Records().resize(count); }
    void reserve(size_t count) { Records().reserve(count); }
    void clear();

    // The fields of record index that come before its parameter tables and decide how its runtime
    // form is made (blob index, channels, keyword set, tier, program type, requirements), copied into
    // out without building a kept record; out's parameter tables are left as they are.
    void GetHeader(size_t index, SerializedSubProgram& out) const;

    // The streamed read of the stored array ("m_SubPrograms") into an empty list: the records stay
    // bytes until asked for.
    void ReadKept(StreamedBinaryRead& transfer);

    // ---- For the pass's name resolution after a read ----
    // True while record index is kept as bytes.
    bool IsKept(size_t index) const { return m_Kept && !IsBuilt(index); }
    // The kept record's stored keyword indices: count little-endian UInt16 values at data.
    void GetKeptKeywordIndices(size_t index, const uint8_t*& data, uint32_t& count) const
    {
        const uint8_t* at = m_Bytes.data() + m_Slots[index].keywordOffset;
        std::memcpy(&count, at, sizeof(count));
        data = at + sizeof(uint32_t);
    }
    // The keyword set the kept record gets when it is built.
    void SetKeptKeywordSet(size_t index, const ShaderKeywordSet& set) { m_Slots[index].keywords = set; }
    // The name table the kept records take their parameter names from when they are built.
    void SetKeptNames(std::shared_ptr<const SerializedPassNameTable> names) { m_Names = std::move(names); }
    bool HasKeptNames() const { return m_Names != nullptr; }
    // Builds every kept record (the bytes stay until a change).
    void BuildAll() const { (void)Records(); }

private:
    struct Slot
    {
        uint32_t offset = 0;        // the record's first byte in m_Bytes
        uint32_t keywordOffset = 0; // its keyword count's first byte in m_Bytes
        ShaderKeywordSet keywords;
        uint8_t built = 0; // set (release) once m_Records[index] holds the record
    };

    bool IsBuilt(size_t index) const
    {
        return std::atomic_ref<uint8_t>(m_Slots[index].built).load(std::memory_order_acquire) != 0;
    }
    const SerializedSubProgram& Build(size_t index) const;
    void BuildLocked(size_t index) const;
    void DropKept();

    mutable dynamic_array<SerializedSubProgram> m_Records{kMemShader};
    // The kept form: the copied bytes of every record, each starting at the same position modulo 4
    // as in the stored data, and one slot per record (m_Bytes.size() ends the last).
    mutable dynamic_array<Slot> m_Slots{kMemShader};
    dynamic_array<uint8_t> m_Bytes{kMemShader};
    std::shared_ptr<const SerializedPassNameTable> m_Names;
    bool m_Kept = false;
    mutable ShaderSpinLock m_Lock;
};
