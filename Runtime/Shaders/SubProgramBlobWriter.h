#pragma once
// Builds sub-program blob entries in the layout SubProgramFromBlob reads: little-endian words and
// strings padded to 4. For tests, seed corpora and tools that make shader data; it checks nothing.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SubProgramBlobWriter
{
public:
    SubProgramBlobWriter& Word(uint32_t value)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + 4);
        std::memcpy(&m_Bytes[at], &value, 4); // little-endian host
        return *this;
    }
    SubProgramBlobWriter& Bytes(const void* data, size_t length)
    {
        Word(uint32_t(length));
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + length);
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    SubProgramBlobWriter& String(const std::string& text) { return Bytes(text.data(), text.size()); }
    // Header: version, program type and the four words the reader skips.
    SubProgramBlobWriter& Header(uint32_t version, uint32_t type)
    {
        Word(version).Word(type);
        for (int i = 0; i < 4; ++i)
            Word(0);
        return *this;
    }
    // A parameter: name and the six words (type, rows, dimension, matrix flag, array size, index).
    SubProgramBlobWriter& Parameter(const std::string& name, uint32_t type, uint32_t rows, uint32_t dimension,
                                    bool matrix, uint32_t arraySize, uint32_t index)
    {
        return String(name)
            .Word(type)
            .Word(rows)
            .Word(dimension)
            .Word(matrix ? 1 : 0)
            .Word(arraySize)
            .Word(index);
    }
    const std::vector<uint8_t>& Data() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};
