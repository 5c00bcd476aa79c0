#pragma once
// CameraFuzzBytes: how the camera fuzz targets read their input. Bytes come in order (0 past the
// end); a float is either the raw bits of the next four bytes (when its tag byte's top bit is set:
// then not "sane" when not finite or beyond the bound) or a value of magnitude at most
// 1 + (the tag's low four bits) x scale. Vectors are three such floats; Int32 reads four bytes raw.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

class CameraFuzzBytes
{
public:
    CameraFuzzBytes(const std::uint8_t* data, std::size_t size, float scale, float bound)
        : m_Data(data), m_Size(size), m_Scale(scale), m_Bound(bound)
    {
    }
    std::uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    float Float(bool& sane)
    {
        const std::uint8_t tag = Byte();
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | Byte();
        if ((tag & 0x80) != 0)
        {
            float raw;
            std::memcpy(&raw, &bits, sizeof(raw));
            if (!std::isfinite(raw) || std::fabs(raw) > m_Bound)
                sane = false;
            return raw;
        }
        return (static_cast<float>(bits % 2000001u) / 1000000.0f - 1.0f) * (1.0f + (tag & 0x0f) * m_Scale);
    }
    // Three floats in order (x, y, z) as a vector of type V.
    template <class V>
    V Vector(bool& sane)
    {
        const float x = Float(sane);
        const float y = Float(sane);
        return V{x, y, Float(sane)};
    }
    // The next four bytes, the first the highest, as a signed 32-bit value.
    std::int32_t Int32()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | Byte();
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    float m_Scale;
    float m_Bound;
    std::size_t m_Position = 0;
};
