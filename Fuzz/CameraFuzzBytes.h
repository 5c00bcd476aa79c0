#pragma once
// CameraFuzzBytes: how the camera fuzz targets read their input. Bytes come in order (0 past the
// end); a float is either the raw bits of the next four bytes (when its tag byte's top bit is set:
// then not "sane" when not finite or beyond the bound) or a value of magnitude at most
// 1 + (the tag's low four bits) x scale.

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

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    float m_Scale;
    float m_Bound;
    std::size_t m_Position = 0;
};
