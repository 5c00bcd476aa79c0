/*
 * Flattens a shader property sheet into 32-bit lanes and rebuilds an equal run of properties from
 * them. The writer and the reader are two halves of one format: a lane added, dropped or reordered
 * in one must change in the other. Both take the lanes per element of value kinds from
 * kShaderPropertyLanes, while textures and buffers have a fixed two-lane payload. The reader
 * treats its input as possibly damaged and checks each length before it reads the lanes.
 */
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"

#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kHeaderLanes = 3; // name, kind, count
constexpr uint32_t kTextureLanes = 2;
constexpr uint32_t kBufferLanes = 2;

// Returns false after logging, so the reader can report and fail in a single return statement.
bool Damaged(const char* what)
{
    ErrorStringMsg("Shader properties in the command stream are damaged: %s", what);
    return false;
}
} // namespace

bool GfxWriteShaderPropertyLanes(const ShaderPropertySheet& sheet, dynamic_array<uint32_t>& out)
{
    const size_t count = sheet.GetPropertyCount();
    // Tested before the first push, which is what leaves out untouched on refusal. The reader
    // applies the same limit; exactly 65536 properties still pass.
    if (count > size_t(kGfxMaxRecordedShaderProperties))
    {
        ErrorStringMsg("Shader properties: %zu properties are more than %d", count,
                       kGfxMaxRecordedShaderProperties);
        return false;
    }
    // The count goes first, so each property below must emit a record, even one whose value is
    // missing.
    out.push_back(uint32_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        int32_t nameId = 0;
        ShaderPropertyKind kind = ShaderPropertyKind::Float;
        int elements = 0;
        sheet.GetPropertyAt(i, &nameId, &kind, &elements);
        switch (kind)
        {
            case ShaderPropertyKind::Float:
            case ShaderPropertyKind::Vector:
            case ShaderPropertyKind::Matrix:
            {
                const uint32_t* values = sheet.GetValue(nameId, kind, &elements, nullptr);
                // A property without values is still recorded, with count 0 and no payload. This
                // must precede the pushes, because the reader sizes the payload from the count
                // lane.
                if (values == nullptr)
                    elements = 0;
                out.push_back(uint32_t(nameId));
                out.push_back(uint32_t(kind));
                out.push_back(uint32_t(elements));
                const size_t lanes = size_t(elements) * size_t(kShaderPropertyLanes[int(kind)]);
                for (size_t lane = 0; lane < lanes; ++lane)
                    out.push_back(values[lane]);
                break;
            }
            case ShaderPropertyKind::Texture:
            {
                const ShaderPropertyTexture* texture = sheet.GetTexture(nameId);
                out.push_back(uint32_t(nameId));
                out.push_back(uint32_t(kind));
                // The reader rejects a texture or buffer whose count is not 1.
                out.push_back(1u);
                // A missing texture becomes two zero lanes, keeping the payload length fixed.
                out.push_back(texture != nullptr ? uint32_t(texture->textureID) : 0u);
                out.push_back(texture != nullptr ? uint32_t(texture->dimension) : 0u);
                break;
            }
            case ShaderPropertyKind::Buffer:
            {
                intptr_t handle = 0;
                sheet.GetBuffer(nameId, &handle);
                // Widened first so that the shift by 32 is valid even where intptr_t has 32 bits.
                // Handle 0x512345678 travels as 0x12345678, then 0x5.
                const uint64_t wide = uint64_t(handle);
                out.push_back(uint32_t(nameId));
                out.push_back(uint32_t(kind));
                out.push_back(1u);
                out.push_back(uint32_t(wide));
                out.push_back(uint32_t(wide >> 32));
                break;
            }
        }
    }
    return true;
}

// A false return can leave out holding the properties read before the damage was found.
bool GfxReadShaderPropertyLanes(const uint32_t* lanes, size_t laneCount, ShaderPropertySheet& out)
{
    out.Clear();
    if (lanes == nullptr || laneCount == 0)
        return Damaged("no property count");
    const uint32_t count = lanes[0];
    if (count > uint32_t(kGfxMaxRecordedShaderProperties))
        return Damaged("too many properties");
    size_t at = 1;
    dynamic_array<uint32_t> values(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        // at never passes laneCount, so this unsigned subtraction cannot wrap.
        if (laneCount - at < kHeaderLanes)
            return Damaged("a property ends early");
        const int32_t nameId = int32_t(lanes[at]);
        const uint32_t kind = lanes[at + 1];
        const uint32_t elements = lanes[at + 2];
        at += kHeaderLanes;
        // Must come before kind indexes the lane table.
        if (kind > uint32_t(ShaderPropertyKind::Buffer))
            return Damaged("an unknown property kind");
        const uint32_t perElement = uint32_t(kShaderPropertyLanes[kind]);
        if (perElement == 0 && elements != 1)
            return Damaged("a texture or buffer that is not one element");
        const size_t payload =
            perElement != 0 ? size_t(elements) * perElement
                            : (kind == uint32_t(ShaderPropertyKind::Texture) ? kTextureLanes : kBufferLanes);
        // The first test matters where size_t has 32 bits: 0x10000000 elements of 16 lanes would
        // wrap to a payload of 0 and pass the second.
        if (elements > laneCount || laneCount - at < payload)
            return Damaged("a property's values end early");
        values.resize_uninitialized(payload);
        if (payload != 0)
            std::memcpy(values.data(), lanes + at, payload * sizeof(uint32_t));
        at += payload;
        switch (ShaderPropertyKind(kind))
        {
            case ShaderPropertyKind::Float:
                out.SetFloats(nameId, reinterpret_cast<const float*>(values.data()), int(elements));
                break;
            case ShaderPropertyKind::Vector:
                out.SetVectors(nameId, reinterpret_cast<const float(*)[4]>(values.data()), int(elements));
                break;
            case ShaderPropertyKind::Matrix:
                out.SetMatrices(nameId, reinterpret_cast<const float(*)[16]>(values.data()), int(elements));
                break;
            case ShaderPropertyKind::Texture:
                out.SetTexture(nameId, int32_t(values[0]), int32_t(values[1]));
                break;
            case ShaderPropertyKind::Buffer:
                out.SetBuffer(nameId, intptr_t(uint64_t(values[0]) | (uint64_t(values[1]) << 32)));
                break;
        }
    }
    // The properties must use up the lanes exactly; a remainder means the count and the data
    // disagree.
    if (at != laneCount)
        return Damaged("lanes run on past the last property");
    return true;
}
