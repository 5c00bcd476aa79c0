#pragma once
// The texture side of custom render textures that the update pass reads: the user's update zones
// turned into the per-instance arrays the manager uploads ("CustomRenderTextureCenters",
// "CustomRenderTextureSizesAndRotations", "CustomRenderTexturePrimitiveIDs"), grouped into draw
// requests of at most 16 instances per shader pass, with wrapped copies of zones that cross the
// texture's edge; and the order in which the manager updates textures that read one another.
//
// Threads: main thread. Plain values; the texture class and the manager own the arrays.

#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

struct CustomRenderTextureUpdateZone
{
    float centerX = 0.5f, centerY = 0.5f, centerZ = 0.5f;
    float sizeX = 1.0f, sizeY = 1.0f, sizeZ = 1.0f;
    float rotation = 0.0f;
    int32_t passIndex = -1; // -1: the texture's default pass
    bool needSwap = false;
};

struct CustomRenderTextureUpdateRequest
{
    int32_t passIndex = -1;
    int32_t instanceCount = 0;
    bool needSwap = false;
};

inline constexpr int32_t kCustomRenderTextureMaxInstances = 16;
inline constexpr int32_t kCustomRenderTextureZoneSpacePixels = 1;

// What the zones are turned into.
struct CustomRenderTextureZoneArrays
{
    dynamic_array<Vector4f> centers;
    dynamic_array<Vector4f> sizesAndRotations;
    dynamic_array<int32_t> primitiveIDs;
    dynamic_array<CustomRenderTextureUpdateRequest> requests;

    void Clear();
};

// The texture as the zones see it.
struct CustomRenderTextureZoneTarget
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t volumeDepth = 1;
    int32_t zoneSpace = 0; // kCustomRenderTextureZoneSpacePixels, else normalized
    int32_t defaultPass = 0;
    bool wrapZones = false;
};

// Rebuilds the arrays from the zones: one zone over the whole texture when there are none; else each
// zone with its primitive ID and, when wrapping, its copies moved by the texture's size.
void CustomRenderTextureBuildZoneArrays(const dynamic_array<CustomRenderTextureUpdateZone>& zones,
                                        const CustomRenderTextureZoneTarget& target,
                                        CustomRenderTextureZoneArrays& out);

// Orders textures (instance IDs) for their updates: each after every texture of the list it depends
// on, else in list order; textures that depend on each other (a cycle) keep their list order.
// dependsOn(a, b) answers whether b is in a's transitive dependency set. A stable order, unlike a
// sort whose comparison leaves unrelated textures equivalent (not a strict weak ordering, undefined
// in a standard sort). Repeated entries stay, in list order among themselves.
using CustomRenderTextureDependsOn = bool (*)(void* userData, int32_t texture, int32_t other);
void CustomRenderTextureOrderByDependencies(dynamic_array<int32_t>& textures,
                                            CustomRenderTextureDependsOn dependsOn, void* userData);
