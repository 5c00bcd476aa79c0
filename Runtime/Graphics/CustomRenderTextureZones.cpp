/*
 * Turns update zones into three parallel per-instance arrays plus a list of draw requests, and
 * separately orders textures that read one another. A zone passes through AddInstance once, and
 * again for each wrapped copy, which keeps the arrays equal in length and counts the instance into
 * a request. Requests store counts without offsets, so they cover the arrays front to back in
 * order.
 */
#include "Runtime/Graphics/CustomRenderTextureZones.h"

#include <cmath>
#include <vector>

namespace
{
bool SamePass(int32_t a, int32_t b, int32_t defaultPass)
{
    // With a default pass of 2, zones asking for -1 and 2 count as the same pass.
    const auto normalized = [defaultPass](int32_t pass) { return pass == -1 ? defaultPass : pass; };
    return a == b || normalized(a) == normalized(b);
}

void AddInstance(CustomRenderTextureZoneArrays& out, const CustomRenderTextureUpdateZone& zone, float centerX,
                 float centerY, int32_t primitiveID, int32_t defaultPass)
{
    out.centers.push_back(Vector4f(centerX, centerY, zone.centerZ, 0.0f));
    out.sizesAndRotations.push_back(Vector4f(zone.sizeX, zone.sizeY, zone.sizeZ, zone.rotation));
    out.primitiveIDs.push_back(primitiveID);
    if (!out.requests.empty())
    {
        CustomRenderTextureUpdateRequest& last = out.requests.back();
        // Only the last request can grow, since its instances must be consecutive: 20 plain zones
        // of one pass give requests of 16 and 4. A zone with needSwap opens a new request, which
        // later zones without it may still join.
        if (last.instanceCount < kCustomRenderTextureMaxInstances && !zone.needSwap &&
            SamePass(zone.passIndex, last.passIndex, defaultPass))
        {
            ++last.instanceCount;
            return;
        }
    }
    out.requests.push_back({zone.passIndex, 1, zone.needSwap});
}

// The zone and its copies moved across the edges it crosses, in the fixed order of the crossings.
void AddWithWrappedCopies(CustomRenderTextureZoneArrays& out, const CustomRenderTextureUpdateZone& zone,
                          int32_t primitiveID, const CustomRenderTextureZoneTarget& target)
{
    AddInstance(out, zone, zone.centerX, zone.centerY, primitiveID, target.defaultPass);
    if (!target.wrapZones)
        return;
    const bool pixels = target.zoneSpace == kCustomRenderTextureZoneSpacePixels;
    const float width = float(target.width > 0 ? target.width : 1);
    const float height = float(target.height > 0 ? target.height : 1);
    const float cx = pixels ? zone.centerX / width : zone.centerX;
    const float cy = pixels ? zone.centerY / height : zone.centerY;
    const float sx = pixels ? zone.sizeX / width : zone.sizeX;
    const float sy = pixels ? zone.sizeY / height : zone.sizeY;
    // The crossing test is normalized, but copies move in the zone's own units: a full width in
    // pixels, or 1.
    const float ox = pixels ? width : 1.0f;
    const float oy = pixels ? height : 1.0f;
    // Half the diagonal, the zone's reach at whatever rotation. For size 0.2 by 0.2 it is about
    // 0.141, so a centre at x 0.9 reaches 1.041 and crosses the right edge; its copy goes to -0.1.
    const float r = std::sqrt((sx / 2) * (sx / 2) + (sy / 2) * (sy / 2));
    const bool right = cx + r > 1.0f, left = cx - r<0.0f, top = cy + r> 1.0f, bottom = cy - r < 0.0f;
    // A zone over one corner gets three copies, two straight and one diagonal. A centred zone of
    // normalized size 1 has a reach of 0.707, crosses all four edges and gets all eight.
    const struct
    {
        bool crosses;
        float dx, dy;
    } copies[] = {
        {right, -ox, 0},
        {left, ox, 0},
        {top, 0, -oy},
        {bottom, 0, oy},
        {right && top, -ox, -oy},
        {right && bottom, -ox, oy},
        {left && top, ox, -oy},
        {left && bottom, ox, oy},
    };
    for (const auto& copy : copies)
        if (copy.crosses)
            AddInstance(out, zone, zone.centerX + copy.dx, zone.centerY + copy.dy, primitiveID,
                        target.defaultPass);
}
} // namespace

void CustomRenderTextureZoneArrays::Clear()
{
    centers.clear();
    sizesAndRotations.clear();
    primitiveIDs.clear();
    requests.clear();
}

void CustomRenderTextureBuildZoneArrays(const dynamic_array<CustomRenderTextureUpdateZone>& zones,
                                        const CustomRenderTextureZoneTarget& target,
                                        CustomRenderTextureZoneArrays& out)
{
    out.Clear();
    if (zones.empty())
    {
        // The defaults already cover a normalized texture; for 256 by 128 pixels the centre
        // becomes (128, 64) and the size (256, 128). This zone is never wrapped.
        CustomRenderTextureUpdateZone whole;
        if (target.zoneSpace == kCustomRenderTextureZoneSpacePixels)
        {
            whole.centerX = float(target.width) / 2;
            whole.centerY = float(target.height) / 2;
            whole.centerZ = float(target.volumeDepth) / 2;
            whole.sizeX = float(target.width);
            whole.sizeY = float(target.height);
            whole.sizeZ = float(target.volumeDepth);
        }
        AddInstance(out, whole, whole.centerX, whole.centerY, 0, target.defaultPass);
        return;
    }
    for (size_t i = 0; i < zones.size(); ++i)
        AddWithWrappedCopies(out, zones[i], int32_t(i), target);
}

void CustomRenderTextureOrderByDependencies(dynamic_array<int32_t>& textures,
                                            CustomRenderTextureDependsOn dependsOn, void* userData)
{
    const size_t count = textures.size();
    if (count < 2 || dependsOn == nullptr)
        return;
    // after[i * count + j]: entry i must follow entry j (i depends on j and j not on i).
    std::vector<char> depends(count * count, 0);
    // Stores the raw answers; pairs that depend on each other are let off in the readiness test
    // below, so neither waits for the other.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            depends[i * count + j] =
                i != j && textures[i] != textures[j] && dependsOn(userData, textures[i], textures[j]);
    std::vector<char> placed(count, 0);
    dynamic_array<int32_t> ordered(textures.get_memory_label());
    ordered.reserve(count);
    for (size_t round = 0; round < count; ++round)
    {
        // The first entry in list order whose sources are all placed; one always exists, since the
        // must-follow relation over a transitive dependency set has no cycle.
        for (size_t i = 0; i < count; ++i)
        {
            if (placed[i])
                continue;
            bool ready = true;
            for (size_t j = 0; j < count && ready; ++j)
                ready = placed[j] || !depends[i * count + j] || depends[j * count + i];
            if (!ready)
                continue;
            placed[i] = 1;
            ordered.push_back(textures[i]);
            break;
        }
    }
    // A callback that is not transitive can leave entries unplaced, as with A on B, B on C and C
    // on A; the list then stays as it was.
    if (ordered.size() == count)
        textures = ordered;
}
