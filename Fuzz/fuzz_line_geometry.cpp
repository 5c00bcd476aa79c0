// Builds line strips from arbitrary bytes, as scripts hand points and parameters to the line
// builder. The first byte holds flags (bit 0 loop, bit 1 lit vertices, bit 2 per-point widths,
// bit 3 a build matrix from the bytes); then alignment, texture mode, corner and cap counts (one
// signed byte each, so negative and unknown values arrive), the width multiplier, up to 16 floats
// of the build matrix, and points (three floats each) followed by their widths, all unchecked.
// The strip goes into a heap buffer of exactly the computed size: the written count must equal the
// computed one, and one byte less must be refused without a write. Any crash, sanitizer report or
// broken promise is a finding.
//
// LINE_GEOMETRY_SEED_DIR=DIR writes the seed corpus (lines made by the tests' shapes) into DIR and
// exits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr size_t kHeaderBytes = 4 + sizeof(float);
constexpr size_t kMaxPoints = 512;

enum : uint8_t
{
    kFlagLoop = 1,
    kFlagLit = 2,
    kFlagWidths = 4,
    kFlagMatrix = 8,
};

struct SeedLine
{
    uint8_t flags;
    int8_t alignment, textureMode, corners, caps;
    float widthMultiplier;
    std::vector<float> points; // x, y, z per point
};

void Append(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + size);
}

void WriteSeeds(const char* folder)
{
    const float nan = __builtin_nanf("");
    const SeedLine seeds[] = {
        {0, 1, 0, 0, 0, 1.0f, {0, 0, 0, 5, 0, 0, 10, 0, 0}},
        {kFlagLoop, 1, 1, 0, 0, 0.5f, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 99, 99, 0}},
        {kFlagWidths, 1, 3, 4, 3, 0.1f, {0, 0, 0, 10, 0, 0, 0, 0.01f, 0}},
        {kFlagLit, 0, 2, 2, 2, 1.0f, {-1, 0, -10, 1, 0, -10, 1, 2, -8, 3, 1, 2}},
        {kFlagLoop | kFlagLit, 0, 0, 3, 0, 2.0f, {2, 3, -1, 2, 3, -1, 2.5f, 3, -1}},
        {kFlagWidths, 1, 0, -3, -2, 0.0f, {0, 0, 0, nan, 1, 0, 3, 3, 0}},
        {kFlagMatrix, 0, 1, 1, 1, 1.0f, {0, 0, 0, 1, 1, 1}},
    };
    int index = 0;
    for (const SeedLine& seed : seeds)
    {
        std::vector<uint8_t> bytes;
        const int8_t header[4] = {seed.alignment, seed.textureMode, seed.corners, seed.caps};
        Append(bytes, header, sizeof(header));
        Append(bytes, &seed.widthMultiplier, sizeof(float));
        if (seed.flags & kFlagMatrix)
        {
            Matrix4x4f m;
            Matrix4x4fSetScale(m, Vector3f(2, 0.5f, 1));
            m.m_Data[14] = -5.0f;
            Append(bytes, m.m_Data, sizeof(m.m_Data));
        }
        Append(bytes, seed.points.data(), seed.points.size() * sizeof(float));
        if (seed.flags & kFlagWidths)
            for (size_t i = 0; i < seed.points.size() / 3; ++i)
            {
                const float w = 1.0f / float(i + 1);
                Append(bytes, &w, sizeof(w));
            }
        FuzzWriteSeed(folder, index++, seed.flags, bytes);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("LINE_GEOMETRY_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + kHeaderBytes)
        return 0;
    const uint8_t flags = data[0];
    const bool loop = (flags & kFlagLoop) != 0;
    LineParameters* params = CreateLineParameters(kMemDefault);
    params->generateLightingData = (flags & kFlagLit) != 0;
    params->alignment = static_cast<LineAlignment>(static_cast<int8_t>(data[1]));
    params->textureMode = static_cast<LineTextureMode>(static_cast<int8_t>(data[2]));
    params->numCornerVertices = static_cast<int8_t>(data[3]);
    params->numCapVertices = static_cast<int8_t>(data[4]);
    std::memcpy(&params->widthMultiplier, data + 5, sizeof(float));
    size_t at = 1 + kHeaderBytes;

    Matrix4x4f build;
    Matrix4x4fSetIdentity(build);
    if ((flags & kFlagMatrix) != 0 && size - at >= sizeof(build.m_Data))
    {
        std::memcpy(build.m_Data, data + at, sizeof(build.m_Data));
        at += sizeof(build.m_Data);
    }
    Matrix4x4f output;
    Matrix4x4fSetScale(output, Vector3f(1.5f, -2.0f, 0.5f));
    output.m_Data[12] = 3.0f;

    const bool withWidths = (flags & kFlagWidths) != 0;
    const size_t perPoint = sizeof(Vector3f) + (withWidths ? sizeof(float) : 0);
    size_t count = (size - at) / perPoint;
    if (count > kMaxPoints)
        count = kMaxPoints;
    std::vector<Vector3f> points(count);
    // An empty vector's data may be null, which memcpy may not be given even for no bytes.
    if (count > 0)
        std::memcpy(points.data(), data + at, count * sizeof(Vector3f));
    std::vector<float> widths(withWidths ? count : 0);
    if (withWidths && count > 0)
        std::memcpy(widths.data(), data + at + count * sizeof(Vector3f), count * sizeof(float));

    const size_t expected = LineGeometryVertexCount(*params, static_cast<int64_t>(count), loop);
    const size_t stride = LineVertexStride(*params);
    FuzzRequire(expected != SIZE_MAX);
    const size_t bytes = expected * stride;
    std::vector<uint8_t> buffer(bytes);
    uint8_t* cursor = buffer.data();
    const float* widthData = withWidths ? widths.data() : nullptr;
    if (bytes > 0)
    {
        // One byte short: refused, nothing written, cursor unchanged.
        FuzzRequire(BuildLineGeometry(cursor, bytes - 1, *params, build, output, points.data(), widthData,
                                      static_cast<int64_t>(count), loop) == 0);
        FuzzRequire(cursor == buffer.data());
    }
    const size_t written = BuildLineGeometry(cursor, bytes, *params, build, output, points.data(), widthData,
                                             static_cast<int64_t>(count), loop);
    FuzzRequire(written == expected);
    FuzzRequire(cursor == buffer.data() + bytes);
    params->Release();
    return 0;
}
