// The realtime GI scene mapping: its queries (with indices that lead past their arrays), appending the
// mappings of additively loaded scenes, cutting a scene's part out again, and the renderer lookup.

#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"

namespace
{
// A hash naming (scene, kind, index), so that records can be recognised after they moved.
Hash128 Tag(uint32_t scene, uint32_t kind, uint32_t index)
{
    Hash128 hash;
    hash.u32[0] = scene;
    hash.u32[1] = kind;
    hash.u32[2] = index;
    hash.u32[3] = 0xA5A5A5A5u;
    return hash;
}
// Separate kinds keep the hashes of one scene apart even at equal indices, so a lookup that
// compared a system's radiosity hash in place of its input hash would fail.
enum : uint32_t
{
    kInputHash = 1,
    kRadiosityHash = 2,
    kAtlasHash = 3,
    kProbeHash = 4,
};

// One scene's mapping: system s has renderersPerSystem[s] renderers (instance IDs scene * 1000 + n) and
// lies in atlas atlasOfSystem[s]; probeCount probe sets; terrains as (first system, x, y).
struct SceneShape
{
    uint32_t scene;
    std::vector<uint32_t> renderersPerSystem;
    std::vector<int32_t> atlasOfSystem;
    int32_t atlasCount;
    int32_t probeCount;
    std::vector<EnlightenTerrainChunksInformation> terrains;
};

// Builds the arrays as a single scene would have them, with indices that count from zero. No scene
// range is set here; callers that need one use ResetMappingRanges afterwards.
EnlightenSceneMapping MakeMapping(const SceneShape& shape)
{
    EnlightenSceneMapping mapping;
    for (size_t s = 0; s < shape.renderersPerSystem.size(); ++s)
    {
        EnlightenSystemInformation system;
        // Taken before this system's renderers are added, so it marks the start of their run. Runs
        // lie back to back, and a system without renderers gets the start of the next run with
        // size 0.
        system.rendererIndex = uint32_t(mapping.m_Renderers.size());
        system.rendererSize = shape.renderersPerSystem[s];
        system.atlasIndex = shape.atlasOfSystem[s];
        system.inputSystemHash = Tag(shape.scene, kInputHash, uint32_t(s));
        system.radiositySystemHash = Tag(shape.scene, kRadiosityHash, uint32_t(s));
        for (uint32_t r = 0; r < system.rendererSize; ++r)
        {
            EnlightenRendererInformation renderer;
            // The scene can be read back by dividing by 1000 while a scene has fewer than 1000
            // renderers. The seven renderers of kFirst get 1000 to 1006.
            renderer.renderer = int32_t(shape.scene * 1000 + mapping.m_Renderers.size());
            renderer.systemId = int32_t(s);
            mapping.m_Renderers.push_back(renderer);
        }
        mapping.m_Systems.push_back(system);
    }
    for (int32_t a = 0; a < shape.atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasHash = Tag(shape.scene, kAtlasHash, uint32_t(a));
        // The lowest system that lies in the atlas becomes its first one. In kFirst, atlas 1 is
        // used by systems 2, 3 and 4, so its first system is 2.
        for (size_t s = 0; s < shape.atlasOfSystem.size(); ++s)
            if (shape.atlasOfSystem[s] == a)
            {
                atlas.firstSystemId = int32_t(s);
                break;
            }
        mapping.m_SystemAtlases.push_back(atlas);
    }
    for (int32_t p = 0; p < shape.probeCount; ++p)
        mapping.m_Probesets.push_back(Tag(shape.scene, kProbeHash, uint32_t(p)));
    for (const EnlightenTerrainChunksInformation& terrain : shape.terrains)
        mapping.m_TerrainChunks.push_back(terrain);
    // FindRendererInformation answers from this lookup, so it has to be built after the last
    // renderer is added.
    mapping.RebuildRendererLookup();
    return mapping;
}

// Every cross-index of the mapping agrees with the arrays, and each record belongs to the scenes listed
// (in that order): systems, atlases and probe sets recognised by their hashes.
void ExpectConsistent(const EnlightenSceneMapping& m, const std::vector<SceneShape>& scenes,
                      bool uniqueRenderers = true)
{
    // Running positions in the merged arrays. They carry on from scene to scene, so a gap, a
    // leftover record or a wrong order shifts every later comparison.
    size_t system = 0, atlas = 0, probe = 0, renderer = 0;
    for (const SceneShape& shape : scenes)
    {
        const size_t firstSystem = system, firstAtlas = atlas;
        for (size_t s = 0; s < shape.renderersPerSystem.size(); ++s, ++system)
        {
            // A failed ASSERT returns from this helper alone, before the read past the end; the
            // calling test goes on after it.
            ASSERT_LT(system, m.m_Systems.size());
            const EnlightenSystemInformation& info = m.m_Systems[system];
            EXPECT_EQ(info.inputSystemHash, Tag(shape.scene, kInputHash, uint32_t(s)));
            EXPECT_EQ(info.rendererIndex, renderer);
            EXPECT_EQ(info.rendererSize, shape.renderersPerSystem[s]);
            // The scene's own atlas number is moved by the atlases in front of it. Behind the two
            // atlases of kFirst, kSecond's atlas 0 becomes 2.
            EXPECT_EQ(info.atlasIndex, int32_t(firstAtlas) + shape.atlasOfSystem[s]);
            for (uint32_t r = 0; r < info.rendererSize; ++r, ++renderer)
            {
                ASSERT_LT(renderer, m.m_Renderers.size());
                EXPECT_EQ(m.m_Renderers[renderer].systemId, int32_t(system));
                EXPECT_EQ(m.m_Renderers[renderer].renderer / 1000, int32_t(shape.scene));
            }
        }
        for (int32_t a = 0; a < shape.atlasCount; ++a, ++atlas)
        {
            ASSERT_LT(atlas, m.m_SystemAtlases.size());
            EXPECT_EQ(m.m_SystemAtlases[atlas].atlasHash, Tag(shape.scene, kAtlasHash, uint32_t(a)));
            const int32_t first = m.m_SystemAtlases[atlas].firstSystemId;
            ASSERT_GE(first, int32_t(firstSystem));
            ASSERT_LT(first, int32_t(m.m_Systems.size()));
            // Closes the loop between the two arrays: the system named as an atlas's first must
            // itself point back to that atlas.
            EXPECT_EQ(m.m_Systems[size_t(first)].atlasIndex, int32_t(atlas));
        }
        for (int32_t p = 0; p < shape.probeCount; ++p, ++probe)
        {
            ASSERT_LT(probe, m.m_Probesets.size());
            EXPECT_EQ(m.m_Probesets[probe], Tag(shape.scene, kProbeHash, uint32_t(p)));
        }
    }
    // The loops above looked only at expected records; equal totals rule out extra ones left at
    // the end.
    EXPECT_EQ(m.m_Systems.size(), system);
    EXPECT_EQ(m.m_Renderers.size(), renderer);
    EXPECT_EQ(m.m_SystemAtlases.size(), atlas);
    EXPECT_EQ(m.m_Probesets.size(), probe);
    for (const EnlightenRendererInformation& info : m.m_Renderers)
        if (uniqueRenderers)
        {
            // Compares addresses, so the lookup has to lead to this very record. Where instance
            // IDs repeat it would answer the lower one, which is why the caller can switch this
            // check off.
            EXPECT_EQ(m.FindRendererInformation(info.renderer), &info);
        }
}

// System 3 has no renderers, which puts an empty run between filled ones and tests that such a
// system neither takes nor shifts a renderer.
const SceneShape kFirst{1, {2, 1, 3, 0, 1}, {0, 0, 1, 1, 1}, 2, 1, {{2, 1, 1}}};
const SceneShape kSecond{2, {1, 2}, {0, 0}, 1, 2, {{0, 1, 2}}};
const SceneShape kThird{3, {2, 2}, {0, 1}, 2, 1, {{1, 1, 1}}};
// Yields a range with a system count of 0, so removal is also tried with a scene that has no
// systems or atlases.
const SceneShape kProbesOnly{4, {}, {}, 0, 3, {}};

EnlightenSceneMapping Merged(const std::vector<SceneShape>& scenes)
{
    EnlightenSceneMapping merged = MakeMapping(scenes[0]);
    // Gives the first scene its own range before others are appended, so that later every scene
    // can be found and removed by its range.
    merged.ResetMappingRanges(int32_t(scenes[0].scene));
    for (size_t i = 1; i < scenes.size(); ++i)
        merged.AppendSceneMapping(int32_t(scenes[i].scene), MakeMapping(scenes[i]));
    return merged;
}
} // namespace

TEST(EnlightenSceneMapping, AppendingMovesEveryCrossIndexPastTheRecordsAlreadyThere)
{
    EnlightenSceneMapping merged = MakeMapping(kFirst); // 5 systems, 7 renderers, 2 atlases, 1 probe set
    merged.ResetMappingRanges(1);
    merged.AppendSceneMapping(2, MakeMapping(kSecond)); // 2 systems, 3 renderers, 1 atlas
    // The first system of kSecond has one renderer and the second has two, so renderer 7 belongs
    // to system 5 + 0 and renderers 8 and 9 to system 5 + 1.
    for (size_t r = 7; r < 10; ++r)
        EXPECT_EQ(merged.m_Renderers[r].systemId, r == 7 ? 5 : 6) << r;
    EXPECT_EQ(merged.m_Systems[5].rendererIndex, 7u);
    // The old start of 1 is moved by the seven renderers already there.
    EXPECT_EQ(merged.m_Systems[6].rendererIndex, 8u);
    EXPECT_EQ(merged.m_Systems[5].atlasIndex, 2);
    EXPECT_EQ(merged.m_Systems[6].atlasIndex, 2);
    EXPECT_EQ(merged.m_SystemAtlases[2].firstSystemId, 5);
    ASSERT_EQ(merged.m_TerrainChunks.size(), 2u);
    EXPECT_EQ(merged.m_TerrainChunks[1].firstSystemId, 5);
    ASSERT_EQ(merged.GetSceneRanges().size(), 2u);
    const SceneLightingRange& range = merged.GetSceneRanges()[1];
    // The range counts systems from 5, after the five of kFirst, and probe sets from 1, after its
    // single one.
    EXPECT_EQ(range.scene, 2);
    EXPECT_EQ(range.first, 5);
    EXPECT_EQ(range.count, 2);
    EXPECT_EQ(range.probeFirst, 1);
    EXPECT_EQ(range.probeCount, 2);
    EXPECT_EQ(merged.FindSceneRange(2), 1);
    EXPECT_EQ(merged.FindSceneRange(9), -1);
    ExpectConsistent(merged, {kFirst, kSecond});

    // Appending a mapping to itself doubles it with the same rules.
    EnlightenSceneMapping twice = MakeMapping(kSecond);
    // Source and target are the same object, so the arrays being read grow during the call. The
    // result must be exactly two copies, with 4 systems and 6 renderers.
    twice.AppendSceneMapping(5, twice);
    SceneShape again = kSecond;
    // The second copy keeps the hashes and instance IDs of scene 2. The 5 passed above names the
    // range and does not alter the records.
    again.scene = 2;
    ExpectConsistent(twice, {kSecond, again}, false);
    // Renderer 4 is the copy of renderer 1, three places further on. Both have the same instance
    // ID, and the lookup answers the lower index.
    EXPECT_EQ(twice.FindRendererInformation(twice.m_Renderers[4].renderer), &twice.m_Renderers[1]);
}

TEST(EnlightenSceneMapping, RemovingAScenesPartShiftsThePartsBehindIt)
{
    struct Case
    {
        uint32_t removedScene;
        // Lightmap indices from first onwards move by shift. Removing scene 2 drops atlas 2, so
        // indices from 3 on move down by 1; removing scene 1 drops atlases 0 and 1, so indices
        // from 2 on move down by 2.
        int32_t first, shift; // the realtime lightmap index shift handed back
        std::vector<SceneShape> left;
        size_t terrainsLeft;
    };
    const std::vector<Case> cases = {
        {1, 2, -2, {kSecond, kThird, kProbesOnly}, 2},
        {2, 3, -1, {kFirst, kThird, kProbesOnly}, 2},
        {3, 5, -2, {kFirst, kSecond, kProbesOnly}, 2}, // a range follows, if only of probe sets
        {4, -1, 0, {kFirst, kSecond, kThird}, 3},      // probe sets only: nothing to shift
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removedScene);
        // Removal changes the mapping, so each case starts from a fresh merge of the four scenes.
        EnlightenSceneMapping merged = Merged({kFirst, kSecond, kThird, kProbesOnly});
        // Removal takes the position of the range and not the scene number, so the scene has to be
        // looked up first.
        const int32_t index = merged.FindSceneRange(int32_t(c.removedScene));
        ASSERT_GE(index, 0);
        const LightmapIndexShift shift = merged.RemoveSceneMapping(index);
        EXPECT_EQ(shift.first, c.first);
        EXPECT_EQ(shift.shift, c.shift);
        ExpectConsistent(merged, c.left);
        EXPECT_EQ(merged.m_TerrainChunks.size(), c.terrainsLeft);
        // A terrain behind the removed part must have its first system moved down as well; left
        // alone, it could point past the shortened array.
        for (const EnlightenTerrainChunksInformation& terrain : merged.m_TerrainChunks)
            EXPECT_LT(terrain.firstSystemId, int32_t(merged.m_Systems.size()));
        // The later ranges describe the shrunk arrays.
        ASSERT_EQ(merged.GetSceneRanges().size(), c.left.size());
        int32_t system = 0, probe = 0;
        for (size_t i = 0; i < c.left.size(); ++i)
        {
            const SceneLightingRange& range = merged.GetSceneRanges()[i];
            EXPECT_EQ(range.scene, int32_t(c.left[i].scene));
            // For a range without systems the start is left unchecked, as it denotes no record.
            // The same holds for probe sets below.
            if (range.count > 0)
            {
                EXPECT_EQ(range.first, system);
            }
            if (range.probeCount > 0)
            {
                EXPECT_EQ(range.probeFirst, probe);
            }
            system += range.count;
            probe += range.probeCount;
        }
        EXPECT_EQ(merged.FindSceneRange(int32_t(c.removedScene)), -1);
    }
}

TEST(EnlightenSceneMapping, RemovingARangeThatDoesNotExistOrDoesNotFitChangesNothingUnsound)
{
    EnlightenSceneMapping merged = Merged({kFirst, kSecond});
    // One index below the ranges, one exactly past the two that exist, and one far beyond. The
    // answer is the same as for a removal that shifts nothing.
    for (int32_t index : {-1, 2, 1000})
    {
        const LightmapIndexShift shift = merged.RemoveSceneMapping(index);
        EXPECT_EQ(shift.first, -1);
        EXPECT_EQ(shift.shift, 0);
    }
    ExpectConsistent(merged, {kFirst, kSecond});

    // Systems whose renderer runs and atlases point past the arrays (as damaged data could have them):
    // the removal cuts only what exists.
    EnlightenSceneMapping damaged = MakeMapping(kSecond);
    damaged.m_Systems[0].rendererIndex = 500;
    // Starting at renderer 1, this run would end close to the 32-bit limit although the array
    // holds three renderers, so the size has to be limited by what is there.
    damaged.m_Systems[1].rendererSize = 0xFFFFFFF0u;
    damaged.m_Systems[1].atlasIndex = 77;
    // MakeMapping leaves no range, so without this call there would be no range 0 to remove. The
    // new range spans both systems and both probe sets.
    damaged.ResetMappingRanges(2);
    damaged.RemoveSceneMapping(0);
    EXPECT_TRUE(damaged.m_Systems.empty());
    // System 0 still names atlas 0, so that atlas goes even though system 1 names atlas 77, which
    // does not exist.
    EXPECT_TRUE(damaged.m_SystemAtlases.empty());
    EXPECT_TRUE(damaged.m_Probesets.empty());
    EXPECT_EQ(damaged.m_Renderers.size(), 3u); // the run began past the renderers
}

TEST(EnlightenSceneMapping, ResetRangesGivesOneRangeOrNone)
{
    EnlightenSceneMapping merged = Merged({kFirst, kSecond});
    // Collapses the two ranges into one over everything: 5 + 2 systems and 1 + 2 probe sets, under
    // the new scene number.
    merged.ResetMappingRanges(8);
    ASSERT_EQ(merged.GetSceneRanges().size(), 1u);
    const SceneLightingRange& range = merged.GetSceneRanges()[0];
    EXPECT_EQ(range.scene, 8);
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.count, 7);
    EXPECT_EQ(range.probeFirst, 0);
    EXPECT_EQ(range.probeCount, 3);
    EnlightenSceneMapping empty;
    empty.AppendSceneMapping(3, EnlightenSceneMapping());
    // Appending records a range even for a scene that brings nothing, whereas resetting a mapping
    // without content leaves no range.
    EXPECT_EQ(empty.GetSceneRanges().size(), 1u);
    empty.ResetMappingRanges(3);
    EXPECT_TRUE(empty.GetSceneRanges().empty());
}

TEST(EnlightenSceneMapping, QueriesFollowTheIndicesAndAnswerNoneForOnesPastTheirArrays)
{
    EnlightenSceneMapping m = MakeMapping(kFirst);
    // A renderer that occurs twice is found at its lower index.
    m.m_Renderers[5].renderer = m.m_Renderers[1].renderer;
    // Writing to the renderer array directly does not update the lookup, so it has to be rebuilt
    // before the changed ID is searched for.
    m.RebuildRendererLookup();
    EXPECT_EQ(m.FindRendererInformation(m.m_Renderers[1].renderer), &m.m_Renderers[1]);
    EXPECT_EQ(m.FindRendererInformation(12345), nullptr);
    // An unknown renderer yields a default hash, which serves as the answer for none. That is also
    // why a default hash must not find a system further down.
    EXPECT_EQ(m.InputSystemHashOfRenderer(12345), Hash128());
    // Systems 0 and 1 hold 2 + 1 renderers, so renderer 3 is the first one of system 2.
    EXPECT_EQ(m.InputSystemHashOfRenderer(m.m_Renderers[3].renderer), Tag(1, kInputHash, 2));

    struct Row
    {
        int32_t system;
        const EnlightenRendererInformation* first;
        uint32_t count;
    };
    // An empty run still returns an address, that of the record at its start, which belongs to the
    // next system. Callers have to go by the count and not by the pointer being set.
    const Row rows[] = {{-1, nullptr, 0},          {0, &m.m_Renderers[0], 2},
                        {2, &m.m_Renderers[3], 3}, {3, &m.m_Renderers[6], 0} /* an empty run */,
                        {4, &m.m_Renderers[6], 1}, {5, nullptr, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.system);
        EXPECT_EQ(m.FirstRendererOfSystem(row.system), row.first);
        EXPECT_EQ(m.RendererCountOfSystem(row.system), row.count);
    }

    EXPECT_EQ(m.FindSystemByInputHash(Tag(1, kInputHash, 4)), 4);
    EXPECT_EQ(m.FindSystemByInputHash(Tag(9, kInputHash, 4)), -1);
    EXPECT_EQ(m.SystemByInputHash(Tag(1, kInputHash, 2)), &m.m_Systems[2]);
    EXPECT_EQ(m.SystemByInputHash(Hash128()), nullptr);
    EXPECT_EQ(m.AtlasByInputHash(Tag(1, kInputHash, 2)), &m.m_SystemAtlases[1]);
    EXPECT_EQ(m.AtlasOfSystem(nullptr), nullptr);

    dynamic_array<Hash128> hashes;
    // An entry already in the array shows that collecting replaces the contents: five hashes are
    // expected afterwards, not six.
    hashes.push_back(Tag(7, 7, 7));
    m.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 5u);
    for (uint32_t s = 0; s < 5; ++s)
        EXPECT_EQ(hashes[s], Tag(1, kRadiosityHash, s));
    m.CollectProbeSetHashes(hashes);
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0], Tag(1, kProbeHash, 0));

    // Indices past their arrays: a renderer's system, a system's first renderer, a system's atlas.
    m.m_Renderers[0].systemId = 99;
    // With seven renderers, 7 is the first index past the end, the boundary that a comparison off
    // by one would let through. The atlas index 2 below tests the same edge for two atlases.
    m.m_Systems[1].rendererIndex = 7;
    m.m_Systems[2].atlasIndex = 2;
    m.m_Systems[4].atlasIndex = -5;
    // No rebuild is needed here, because the instance IDs are unchanged and the lookup still finds
    // the renderer; it is the system it names that is absent.
    EXPECT_EQ(m.InputSystemHashOfRenderer(m.m_Renderers[0].renderer), Hash128());
    EXPECT_EQ(m.FirstRendererOfSystem(1), nullptr);
    EXPECT_EQ(m.RendererCountOfSystem(1), 0u);
    EXPECT_EQ(m.AtlasOfSystem(&m.m_Systems[2]), nullptr);
    EXPECT_EQ(m.AtlasOfSystem(&m.m_Systems[4]), nullptr);
    m.m_Systems[4].rendererSize = 1000;
    // System 4 starts at renderer 6 of 7, so of the 1000 claimed just one remains.
    EXPECT_EQ(m.RendererCountOfSystem(4), 1u);
}

TEST(EnlightenSceneMapping, TerrainChunksAreFoundByRendererAndByHash)
{
    // A 4 x 2 terrain of chunk systems 1..8 whose first renderer is 77, behind one other system.
    EnlightenSceneMapping m;
    for (uint32_t s = 0; s < 9; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = s;
        system.rendererSize = 1;
        system.inputSystemHash = Tag(5, kInputHash, s);
        m.m_Systems.push_back(system);
        EnlightenRendererInformation renderer;
        // The eight chunk systems share one instance ID, so the renderer alone cannot tell the
        // chunks apart; the system's input hash does that.
        renderer.renderer = s >= 1 ? 77 : 10;
        renderer.systemId = int32_t(s);
        m.m_Renderers.push_back(renderer);
    }
    m.m_TerrainChunks.push_back({0, 1, 1}); // the other renderer's
    m.m_TerrainChunks.push_back({1, 0, 3}); // no chunks: passed over
    // Four chunks along x and two along y, laid out row by row: system 1 + y * 4 + x belongs to
    // chunk (x, y).
    m.m_TerrainChunks.push_back({1, 4, 2});
    m.RebuildRendererLookup();

    struct Row
    {
        uint32_t system;
        bool found;
        Vector4f scaleOffset;
    };
    // System 6 is chunk 6 - 1 = 5, at column 5 % 4 = 1 and row 5 / 4 = 1. The scale is 1/4 and
    // 1/2, and the offset is column and row times that scale: 0.25 and 0.5.
    const Row rows[] = {
        {6, true, {0.25f, 0.5f, 0.25f, 0.5f}}, // chunk 5
        {1, true, {0.25f, 0.5f, 0.0f, 0.0f}},  // chunk 0
        {4, true, {0.25f, 0.5f, 0.75f, 0.0f}}, // chunk 3
        {8, true, {0.25f, 0.5f, 0.75f, 0.5f}}, // chunk 7
        {0, false, {}},                        // not one of the terrain's chunks
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.system);
        Vector4f value(-1, -1, -1, -1);
        ASSERT_EQ(m.TerrainChunkScaleOffset(77, Tag(5, kInputHash, row.system), value), row.found);
        if (row.found)
        {
            EXPECT_EQ(value.x, row.scaleOffset.x);
            EXPECT_EQ(value.y, row.scaleOffset.y);
            EXPECT_EQ(value.z, row.scaleOffset.z);
            EXPECT_EQ(value.w, row.scaleOffset.w);
        }
    }
    Vector4f unused;
    // Renderer 10 belongs to the 1 x 1 terrain made of system 0 alone, so the hash of system 6 is
    // not among its chunks.
    EXPECT_FALSE(m.TerrainChunkScaleOffset(10, Tag(5, kInputHash, 6), unused));

    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(m.FindTerrainChunks(77, first, &x, &y));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x, 0); // the first entry of the renderer, even without chunks
    EXPECT_EQ(y, 3);
    // The chunk counts are optional pointers, so a caller that just needs the first system can
    // leave them out.
    EXPECT_FALSE(m.FindTerrainChunks(78, first));
    ASSERT_TRUE(m.TerrainChunksByInputHash(Tag(5, kInputHash, 0), x, y));
    EXPECT_EQ(x, 1);
    // System 2 is a chunk inside the large terrain but not the first system of an entry, and it is
    // the first system's hash that identifies a terrain here.
    EXPECT_FALSE(m.TerrainChunksByInputHash(Tag(5, kInputHash, 2), x, y));

    // A terrain whose chunk systems reach past the systems only looks at the ones there.
    m.m_TerrainChunks.clear();
    // The entry claims a million chunks from system 7 on, while systems 7 and 8 are the last.
    // System 8 is chunk 1, so its x offset is 1 / 1000.
    m.m_TerrainChunks.push_back({7, 1000, 1000});
    // The lookup finds 77 first at system 1, yet this entry starts at system 7. It matches because
    // the first renderer of system 7 carries the same instance ID.
    ASSERT_TRUE(m.TerrainChunkScaleOffset(77, Tag(5, kInputHash, 8), unused));
    EXPECT_EQ(unused.z, 0.001f);
}

namespace
{
// Makes the static batch mesh ID selectable, which is what decides the scale and offset
// calculation below. The other overrides return neutral values to complete the interface.
class BatchedRenderer : public BaseRenderer
{
public:
    explicit BatchedRenderer(int32_t meshID) : BaseRenderer(RendererType::kMeshRenderer), m_MeshID(meshID) {}
    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeSetup&) override { return -1; }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    int32_t GetStaticBatchMeshID() const override { return m_MeshID; }

private:
    int32_t m_MeshID;
};
} // namespace

TEST(EnlightenSceneMapping, RealtimeScaleOffsetTakesTheRenderersOwnPartOutOfABatchedOne)
{
    EnlightenRendererInformation info;
    info.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.75f, 0.5f);
    // A mesh ID of 0 means the renderer is not batched; the other two differ just in the lightmap
    // transform they are given.
    BatchedRenderer plain(0), batched(42), unscaled(42);
    batched.SetLightmapST(1, Vector4f(2.0f, 0.5f, 0.25f, 1.0f));
    // A scale of 0 cannot be divided out, so the system's transform is expected back unchanged
    // even though the renderer is batched.
    unscaled.SetLightmapST(1, Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    struct Row
    {
        const BaseRenderer* renderer;
        Vector4f expected;
    };
    // The batched renderer's own transform is divided out: the scale is 0.5 / 2 = 0.25 in x, and
    // the offset 0.75 - 0.25 * 0.25 = 0.6875. Applied to a coordinate already mapped to 2u + 0.25,
    // this gives 0.5u + 0.75, the transform stored for the system.
    const Row rows[] = {
        {nullptr, info.dynamicLightmapSTInSystem},
        {&plain, info.dynamicLightmapSTInSystem},
        {&batched, Vector4f(0.25f, 0.5f, 0.75f - 0.25f * 0.25f, 0.5f - 1.0f * 0.5f)},
        {&unscaled, info.dynamicLightmapSTInSystem},
    };
    for (const Row& row : rows)
    {
        const Vector4f value = RealtimeLightmapScaleOffset(row.renderer, info);
        EXPECT_FLOAT_EQ(value.x, row.expected.x);
        EXPECT_FLOAT_EQ(value.y, row.expected.y);
        EXPECT_FLOAT_EQ(value.z, row.expected.z);
        EXPECT_FLOAT_EQ(value.w, row.expected.w);
    }
}
