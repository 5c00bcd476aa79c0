#pragma once
// A stand-in crunch kit for tests over a container of the tests' own (a header, then each level's
// bytes for each face), with switches to fail a level or the end of unpacking and a record of the
// row pitches and levels it was asked for. KitScope installs it for a scope.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Crunch/CrunchKit.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/TextureImageSizes.h"

namespace crunchtest
{
// The container: version, block format, level count, face count (u32 each), then for each level
// and face: a u32 length and that many bytes.
struct Container
{
    uint32_t version = 1, blockFormat = kCrunchBlockDXT1;
    std::vector<std::vector<std::vector<uint8_t>>> levels; // [level][face]
};

inline std::vector<uint8_t> Write(const Container& c)
{
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    put(c.version);
    put(c.blockFormat);
    put(uint32_t(c.levels.size()));
    put(uint32_t(c.levels.empty() ? 0 : c.levels[0].size()));
    for (const auto& level : c.levels)
        for (const auto& face : level)
        {
            put(uint32_t(face.size()));
            out.insert(out.end(), face.begin(), face.end());
        }
    return out;
}

struct Session
{
    const uint8_t* data;
    uint32_t size;
};

inline uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int g_FailLevel = -1;
inline bool g_FailEnd = false;
inline std::vector<uint32_t> g_Pitches;
inline std::vector<uint32_t> g_Levels; // the levels unpacked, in order

inline const CrunchKit kTestKit{
    [](const void* data, uint32_t size) -> void* {
        return size >= 16 ? new Session{static_cast<const uint8_t*>(data), size} : nullptr;
    },
    [](const void* data, uint32_t size, CrunchTextureInfo* info)
    {
        if (size < 16)
            return false;
        const auto* p = static_cast<const uint8_t*>(data);
        info->version = Read32(p);
        info->blockFormat = Read32(p + 4);
        info->levels = Read32(p + 8);
        info->faces = Read32(p + 12);
        return true;
    },
    [](void* context, void** faces, uint32_t, uint32_t rowPitch, uint32_t level)
    {
        g_Pitches.push_back(rowPitch);
        g_Levels.push_back(level);
        if (int(level) == g_FailLevel)
            return false;
        const Session& s = *static_cast<Session*>(context);
        const uint32_t levels = Read32(s.data + 8), faceCount = Read32(s.data + 12);
        size_t at = 16;
        for (uint32_t l = 0; l < levels; ++l)
            for (uint32_t f = 0; f < faceCount; ++f)
            {
                if (at + 4 > s.size)
                    return false;
                const uint32_t length = Read32(s.data + at);
                at += 4;
                if (at + length > s.size)
                    return false;
                if (l == level)
                    std::memcpy(faces[f], s.data + at, length);
                at += length;
            }
        return level < levels;
    },
    [](void* context)
    {
        delete static_cast<Session*>(context);
        return !g_FailEnd;
    },
};

// A container of `faces` faces whose level l of face f is filled with the byte 16 f + l.
inline Container Make(int width, int height, int levels, int faces, TextureFormat blockFormat,
                      uint32_t kitFormat)
{
    Container c;
    c.blockFormat = kitFormat;
    for (int l = 0; l < levels; ++l)
    {
        c.levels.emplace_back();
        const uint64_t bytes = ComputeMipLevelSize(width, height, blockFormat, l);
        for (int f = 0; f < faces; ++f)
            c.levels.back().emplace_back(size_t(bytes), uint8_t(16 * f + l));
    }
    return c;
}

struct KitScope
{
    KitScope()
    {
        SetCrunchKit(&kTestKit);
        g_FailLevel = -1;
        g_FailEnd = false;
        g_Pitches.clear();
        g_Levels.clear();
    }
    ~KitScope()
    {
        SetCrunchKit(nullptr);
        std::vector<uint32_t>().swap(g_Pitches);
        std::vector<uint32_t>().swap(g_Levels);
    }
};
} // namespace crunchtest
