#pragma once
// Test support of the skinning tests: seeded random bone matrices, influence records and packed
// vertex records, byte arrays of exactly the size asked for (so the sanitizer sees any access past
// them), and a relative float comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/SkinningKernels.h"

namespace skintest
{
// A heap block of exactly `size` bytes (a vector might keep spare capacity).
struct ExactBytes
{
    explicit ExactBytes(size_t bytes) : size(bytes), data(new uint8_t[bytes])
    {
        std::memset(data.get(), 0xCD, bytes);
    }
    uint8_t* get() { return data.get(); }
    const uint8_t* get() const { return data.get(); }
    uint8_t* end() { return data.get() + size; }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
};

class Random
{
public:
    explicit Random(uint32_t seed) : m_State(seed * 2654435761u + 1u) {}
    uint32_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // In [low, high).
    float Range(float low, float high) { return low + (high - low) * float(Next() % 100000u) / 100000.0f; }

private:
    uint32_t m_State;
};

inline std::vector<Matrix4x4f> RandomMatrices(Random& random, size_t count)
{
    std::vector<Matrix4x4f> matrices(count);
    for (Matrix4x4f& m : matrices)
    {
        for (float& value : m.m_Data)
            value = random.Range(-2.0f, 2.0f);
        m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
        m.m_Data[15] = 1.0f;
    }
    return matrices;
}

// Influence records for bonesPerVertex (1, 2 or 4) over boneCount bones, exactly sized.
inline ExactBytes RandomInfluences(Random& random, int bonesPerVertex, size_t vertices, int boneCount)
{
    const size_t size = bonesPerVertex == 1   ? 4u
                        : bonesPerVertex == 2 ? sizeof(BoneWeights2)
                                              : sizeof(BoneWeights4);
    ExactBytes bytes(size * vertices);
    for (size_t v = 0; v < vertices; ++v)
    {
        uint8_t* at = bytes.get() + v * size;
        if (bonesPerVertex == 1)
        {
            const int32_t bone = int32_t(random.Next() % uint32_t(boneCount));
            std::memcpy(at, &bone, 4);
        }
        else if (bonesPerVertex == 2)
        {
            BoneWeights2 record;
            record.weight[0] = random.Range(0.0f, 1.0f);
            record.weight[1] = 1.0f - record.weight[0];
            for (int32_t& bone : record.boneIndex)
                bone = int32_t(random.Next() % uint32_t(boneCount));
            std::memcpy(at, &record, sizeof(record));
        }
        else
        {
            BoneWeights4 record;
            for (float& weight : record.weight)
                weight = random.Range(0.0f, 0.5f);
            for (int32_t& bone : record.boneIndex)
                bone = int32_t(random.Next() % uint32_t(boneCount));
            std::memcpy(at, &record, sizeof(record));
        }
    }
    return bytes;
}

// Packed records of `stride` bytes; the tangent's w (float 9) is +1 or -1.
inline ExactBytes RandomVertices(Random& random, size_t vertices, uint32_t stride)
{
    ExactBytes bytes(size_t(stride) * vertices);
    for (size_t v = 0; v < vertices; ++v)
    {
        for (uint32_t k = 0; k + 4 <= stride; k += 4)
        {
            float value = random.Range(-10.0f, 10.0f);
            if (k == 36)
                value = (random.Next() & 1u) != 0 ? 1.0f : -1.0f;
            std::memcpy(bytes.get() + v * stride + k, &value, 4);
        }
    }
    return bytes;
}

inline bool NearlyEqual(float a, float b, float relative = 1e-5f)
{
    const float scale = std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= relative * scale;
}

// Compares two runs of floats; reports the first difference.
inline ::testing::AssertionResult FloatsNear(const uint8_t* a, const uint8_t* b, size_t bytes,
                                             float relative = 1e-5f)
{
    for (size_t k = 0; k + 4 <= bytes; k += 4)
    {
        float x;
        float y;
        std::memcpy(&x, a + k, 4);
        std::memcpy(&y, b + k, 4);
        if (!NearlyEqual(x, y, relative))
            return ::testing::AssertionFailure() << "float " << k / 4 << ": " << x << " vs " << y;
    }
    return ::testing::AssertionSuccess();
}

inline Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}
} // namespace skintest
