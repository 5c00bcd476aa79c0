/*
 * Maps renderers, terrains and input hashes to Enlighten systems and atlases, and joins or splits
 * the data of several scenes. The arrays refer to one another by index: renderers name their
 * system, systems their first renderer and atlas, atlases and terrains their first system.
 * AppendSceneMapping and RemoveSceneMapping therefore move whole blocks and then rebase the
 * indices affected. Scene ranges record which systems and probe sets belong to a scene. Renderer
 * lookups use a sorted table that RebuildRendererLookup must refresh after the renderer array
 * changes.
 */
#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include <algorithm>

#include "Runtime/Camera/BaseRenderer.h"

// The signed index lets a -1 from FindSystemByInputHash or a bad stored ID come out as null
// instead of wrapping to a large unsigned value.
const EnlightenSystemInformation* EnlightenSceneMapping::SystemAt(int64_t index) const
{
    if (index < 0 || index >= int64_t(m_Systems.size()))
        return nullptr;
    return &m_Systems[size_t(index)];
}

const EnlightenRendererInformation*
EnlightenSceneMapping::FindRendererInformation(int32_t rendererInstanceID) const
{
    const LookupEntry* begin = m_RendererLookup.begin();
    const LookupEntry* end = m_RendererLookup.end();
    // Needs the table sorted by instance ID, as RebuildRendererLookup leaves it.
    const LookupEntry* found = std::lower_bound(
        begin, end, rendererInstanceID, [](const LookupEntry& e, int32_t id) { return e.instanceID < id; });
    if (found == end || found->instanceID != rendererInstanceID)
        return nullptr;
    if (found->index < 0 || size_t(found->index) >= m_Renderers.size())
        return nullptr; // the array changed without a rebuild
    return &m_Renderers[size_t(found->index)];
}

const EnlightenRendererInformation* EnlightenSceneMapping::FirstRendererOfSystem(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = SystemAt(systemIndex);
    if (system == nullptr || system->rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system->rendererIndex];
}

uint32_t EnlightenSceneMapping::RendererCountOfSystem(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = SystemAt(systemIndex);
    if (system == nullptr || system->rendererIndex >= m_Renderers.size())
        return 0;
    // Cuts a run that reaches past the array: index 8 and size 5 with 10 renderers give 2.
    const size_t available = m_Renderers.size() - system->rendererIndex;
    return uint32_t(std::min<size_t>(system->rendererSize, available));
}

// Goes from renderer to system through systemId; an unknown renderer or a systemId out of range
// yields a default Hash128.
Hash128 EnlightenSceneMapping::InputSystemHashOfRenderer(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = FindRendererInformation(rendererInstanceID);
    const EnlightenSystemInformation* system = info != nullptr ? SystemAt(info->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : Hash128();
}

int32_t EnlightenSceneMapping::FindSystemByInputHash(const Hash128& hash) const
{
    // Linear search; the lowest index wins when systems share a hash.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::SystemByInputHash(const Hash128& hash) const
{
    return SystemAt(FindSystemByInputHash(hash));
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::AtlasOfSystem(const EnlightenSystemInformation* system) const
{
    // Null passes through, so the lookups can be chained without a check between them.
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::AtlasByInputHash(const Hash128& hash) const
{
    return AtlasOfSystem(SystemByInputHash(hash));
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.resize(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size() && i < hashes.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::CollectProbeSetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes = m_Probesets;
}

bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem,
                                              int32_t* chunksInX, int32_t* chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // The terrain is recognised by the first renderer of its first system. The outputs are
        // written only on a match.
        const EnlightenRendererInformation* first = FirstRendererOfSystem(terrain.firstSystemId);
        if (first == nullptr || first->renderer != terrainInstanceID)
            continue;
        firstSystem = terrain.firstSystemId;
        if (chunksInX != nullptr)
            *chunksInX = terrain.numChunksInX;
        if (chunksInY != nullptr)
            *chunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::TerrainChunksByInputHash(const Hash128& hash, int32_t& chunksInX,
                                                     int32_t& chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenSystemInformation* system = SystemAt(terrain.firstSystemId);
        if (system == nullptr || system->inputSystemHash != hash)
            continue;
        chunksInX = terrain.numChunksInX;
        chunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Finds the terrain's chunk with the given system hash and gives the scale and offset of its grid
// cell. Chunk systems lie row by row from firstSystemId: in a 4 by 2 grid, chunk 6 is column 2,
// row 1, giving scale (0.25, 0.5) and offset (0.5, 0.5).
bool EnlightenSceneMapping::TerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& systemHash,
                                                    Vector4f& scaleOffset) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = FirstRendererOfSystem(terrain.firstSystemId);
        if (first == nullptr || first->renderer != terrainInstanceID)
            continue;
        const int32_t x = terrain.numChunksInX;
        const int32_t y = terrain.numChunksInY;
        // An empty grid would divide by zero below.
        if (x <= 0 || y <= 0)
            continue;
        // Only the chunk systems that exist are looked at.
        const int64_t available = int64_t(m_Systems.size()) - terrain.firstSystemId;
        // Multiplied in 64 bits, as two large 32-bit counts could overflow. firstSystemId is a
        // valid index here because FirstRendererOfSystem found its system.
        const int64_t chunks = std::min<int64_t>(int64_t(x) * int64_t(y), available);
        for (int64_t j = 0; j < chunks; ++j)
        {
            if (m_Systems[size_t(terrain.firstSystemId + j)].inputSystemHash != systemHash)
                continue;
            const float fx = float(x), fy = float(y);
            scaleOffset = Vector4f(1.0f / fx, 1.0f / fy, float(j % x) / fx, float(j / x) / fy);
            return true;
        }
    }
    return false;
}

int32_t EnlightenSceneMapping::FindSceneRange(int32_t scene) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].scene == scene)
            return int32_t(i);
    return -1;
}

void EnlightenSceneMapping::ResetMappingRanges(int32_t scene)
{
    // Gives everything to one scene: the old ranges go and a single range covers all systems and
    // probe sets, or none is made when both are empty.
    m_SceneRanges.clear();
    if (m_Systems.empty() && m_Probesets.empty())
        return;
    SceneLightingRange range;
    range.scene = scene;
    range.first = 0;
    range.count = int32_t(m_Systems.size());
    range.probeFirst = 0;
    range.probeCount = int32_t(m_Probesets.size());
    m_SceneRanges.push_back(range);
}

// Adds all of source as one range; the ranges source itself holds are not carried over. The
// appended entries are shifted by the old array sizes: with 3 systems and 10 renderers present, a
// source renderer's systemId 1 becomes 4 and a source system's rendererIndex 0 becomes 10.
void EnlightenSceneMapping::AppendSceneMapping(int32_t scene, const EnlightenSceneMapping& source)
{
    // Inserting an array into itself could read from storage that the growth has just released, so
    // self-appending works from a copy.
    if (&source == this)
    {
        const EnlightenSceneMapping copy = source;
        AppendSceneMapping(scene, copy);
        return;
    }
    // Taken before the inserts, as they are both the offsets to add and the start of the new
    // entries.
    const size_t nR = m_Renderers.size();
    const size_t nS = m_Systems.size();
    const size_t nP = m_Probesets.size();
    const size_t nA = m_SystemAtlases.size();
    const size_t nT = m_TerrainChunks.size();

    SceneLightingRange range;
    range.scene = scene;
    range.first = int32_t(nS);
    range.count = int32_t(source.m_Systems.size());
    range.probeFirst = int32_t(nP);
    range.probeCount = int32_t(source.m_Probesets.size());
    m_SceneRanges.push_back(range);

    m_Renderers.insert(m_Renderers.end(), source.m_Renderers.begin(), source.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), source.m_Systems.begin(), source.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), source.m_SystemAtlases.begin(),
                           source.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), source.m_TerrainChunks.begin(),
                           source.m_TerrainChunks.end());
    m_Probesets.insert(m_Probesets.end(), source.m_Probesets.begin(), source.m_Probesets.end());

    for (size_t i = nR; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += int32_t(nS);
    for (size_t i = nS; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += uint32_t(nR);
        m_Systems[i].atlasIndex += int32_t(nA);
    }
    for (size_t i = nA; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += int32_t(nS);
    for (size_t i = nT; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += int32_t(nS);
    RebuildRendererLookup();
}

namespace
{
// Erases [begin, end) of the array, both clamped to its size.
template <class T>
void EraseClamped(dynamic_array<T>& array, int64_t begin, int64_t end)
{
    const int64_t size = int64_t(array.size());
    begin = std::clamp<int64_t>(begin, 0, size);
    // Clamping end against begin makes a reversed range erase nothing.
    end = std::clamp<int64_t>(end, begin, size);
    array.erase(array.begin() + begin, array.begin() + end);
}
} // namespace

// Takes one scene's blocks out of the arrays and closes the gaps. The result tells how later atlas
// indices moved: with atlases 2 to 4 removed, first is 5 and shift is -3, so old atlas 5 is now 2.
// It keeps its default value for a bad index, the last range or a range without systems.
LightmapIndexShift EnlightenSceneMapping::RemoveSceneMapping(int32_t rangeIndex)
{
    LightmapIndexShift result;
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return result;
    // Copied, because the entry is erased next. After that, the index equals the new size only if
    // the range was the last.
    const SceneLightingRange range = m_SceneRanges[size_t(rangeIndex)];
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    const bool wasLast = size_t(rangeIndex) == m_SceneRanges.size();

    // A range that does not fit the arrays (the arrays were read from outside) is cut to what they hold.
    const int64_t systemCount = int64_t(m_Systems.size());
    const int64_t f = std::clamp<int64_t>(range.first, 0, systemCount);
    const int64_t b = std::clamp<int64_t>(range.count, 0, systemCount - f);
    if (b > 0)
    {
        const int64_t rendererCount = int64_t(m_Renderers.size());
        // The renderer block runs from the first system's first renderer to the last system's last
        // one, which relies on renderers lying in system order. All bounds are read before
        // anything is erased, since both references point into m_Systems.
        const EnlightenSystemInformation& firstSystem = m_Systems[size_t(f)];
        const EnlightenSystemInformation& lastSystem = m_Systems[size_t(f + b - 1)];
        const int64_t d = std::min<int64_t>(firstSystem.rendererIndex, rendererCount);
        const int64_t e = std::clamp<int64_t>(int64_t(lastSystem.rendererIndex) + lastSystem.rendererSize, d,
                                              rendererCount);
        const int64_t k = e - d;

        const int64_t atlasCount = int64_t(m_SystemAtlases.size());
        // Systems may name atlases in any order, so the block is the span from lowest to highest
        // index. Letting hi fall to lo - 1 makes an empty span count as m = 0.
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int64_t s = f; s < f + b; ++s)
        {
            lo = std::min<int64_t>(lo, m_Systems[size_t(s)].atlasIndex);
            hi = std::max<int64_t>(hi, m_Systems[size_t(s)].atlasIndex);
        }
        lo = std::clamp<int64_t>(lo, 0, atlasCount);
        hi = std::clamp<int64_t>(hi, lo - 1, atlasCount - 1);
        const int64_t m = hi - lo + 1;

        EraseClamped(m_Renderers, d, e);
        EraseClamped(m_Systems, f, f + b);
        EraseClamped(m_SystemAtlases, lo, hi + 1);

        // Whatever lay behind a removed block has moved down, so its references drop by the
        // removed counts; entries ahead of the block keep theirs.
        for (size_t i = size_t(d); i < m_Renderers.size(); ++i)
            m_Renderers[i].systemId -= int32_t(b);
        for (size_t i = size_t(f); i < m_Systems.size(); ++i)
        {
            m_Systems[i].rendererIndex -= uint32_t(k);
            m_Systems[i].atlasIndex -= int32_t(m);
        }
        for (size_t i = size_t(lo); i < m_SystemAtlases.size(); ++i)
            m_SystemAtlases[i].firstSystemId -= int32_t(b);
        // Compacts in place and keeps the order. With f = 2 and b = 3, a terrain starting at
        // system 1 stays, one at 3 is dropped and one at 5 becomes 2.
        size_t kept = 0;
        for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
        {
            EnlightenTerrainChunksInformation terrain = m_TerrainChunks[i];
            if (terrain.firstSystemId >= f && terrain.firstSystemId < f + b)
                continue;
            if (terrain.firstSystemId >= f + b)
                terrain.firstSystemId -= int32_t(b);
            m_TerrainChunks[kept++] = terrain;
        }
        m_TerrainChunks.resize(kept);
        if (!wasLast)
        {
            result.first = int32_t(hi + 1);
            result.shift = int32_t(-m);
        }
    }
    const int64_t probeCount = int64_t(m_Probesets.size());
    const int64_t p = std::clamp<int64_t>(range.probeFirst, 0, probeCount);
    const int64_t c = std::clamp<int64_t>(range.probeCount, 0, probeCount - p);
    if (c > 0)
        EraseClamped(m_Probesets, p, p + c);
    // After the erase above, the ranges that followed the removed one begin at rangeIndex.
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
    {
        SceneLightingRange& later = m_SceneRanges[i];
        if (later.count > 0)
            later.first -= int32_t(b);
        if (later.probeCount > 0)
            later.probeFirst -= int32_t(c);
    }
    RebuildRendererLookup();
    return result;
}

// Builds the table FindRendererInformation searches. The stable sort keeps equal IDs in array
// order and unique keeps the first of each, so a repeated renderer resolves to its lowest index:
// IDs {7, 3, 7} leave 3 at index 1 and 7 at index 0.
void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup[i] = LookupEntry{m_Renderers[i].renderer, int32_t(i)};
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const LookupEntry& a, const LookupEntry& b) { return a.instanceID < b.instanceID; });
    const LookupEntry* last =
        std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                    [](const LookupEntry& a, const LookupEntry& b) { return a.instanceID == b.instanceID; });
    m_RendererLookup.resize_uninitialized(size_t(last - m_RendererLookup.begin()));
}

// For a statically batched renderer, gives the transform that, applied after s, has the effect of
// t alone. With x scale 0.5 and offset 0.25 in t, and 0.25 and 0.5 in s, the result is scale 2 and
// offset 0.25 - 0.5 * 2 = -0.75: a coordinate of 1 becomes 0.75 either way.
Vector4f RealtimeLightmapScaleOffset(const BaseRenderer* renderer, const EnlightenRendererInformation& info)
{
    const Vector4f& t = info.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return t;
    const Vector4f& s = renderer->m_RendererData.lightmapSTDynamic;
    // A zero scale cannot be undone, so t is returned as it is.
    if (s.x == 0.0f || s.y == 0.0f)
        return t;
    const float x = t.x / s.x;
    const float y = t.y / s.y;
    return Vector4f(x, y, t.z - s.z * x, t.w - s.w * y);
}
