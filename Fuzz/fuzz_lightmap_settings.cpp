// Feeds arbitrary bytes to the lightmap settings' stored form: the first byte picks the reader
// (FuzzObjectRead.h: the streamed read, or the type-checked read in either byte order), the rest is
// the stored object, read into a fresh one. What was read is then used: every query of the scene
// mapping on every index it holds and one past either end, two copies of the mapping merged behind an
// empty one and cut out again, the realtime scale-offsets. The promises are checked: a query answers a
// record inside its array or none, a renderer in the mapping is found, the merge doubles every array
// and each removal shrinks them, and the stored form is stable (what was read, written, read by either
// reader and written again gives the same bytes). Any crash, sanitizer report, hang, unbounded
// allocation or broken promise is a finding.
//
// LIGHTMAP_SETTINGS_SEED_DIR=DIR writes the seed corpus into DIR and exits: an empty object and filled
// ones (a merged mapping, lightmaps, terrain chunks), written by the settings' own writer, each for both
// readers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
TypeTree* g_Tree = nullptr;
Object* g_Textures[2] = {nullptr, nullptr};

LightmapSettings* NewSettings()
{
    return static_cast<LightmapSettings*>(ProduceObjectFromType(
        nullptr, LightmapSettings::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

template <class T>
bool Inside(const T* record, const dynamic_array<T>& array)
{
    return record == nullptr || (record >= array.begin() && record < array.end());
}

void UseMapping(const EnlightenSceneMapping& m)
{
    const int64_t systems = int64_t(m.m_Systems.size());
    for (int64_t i = -1; i <= systems; ++i)
    {
        const int32_t index = int32_t(i);
        FuzzRequire(Inside(m.FirstRendererOfSystem(index), m.m_Renderers));
        FuzzRequire(m.RendererCountOfSystem(index) <= m.m_Renderers.size());
        if (i >= 0 && i < systems)
        {
            const EnlightenSystemInformation& system = m.m_Systems[size_t(i)];
            FuzzRequire(Inside(m.AtlasOfSystem(&system), m.m_SystemAtlases));
            const EnlightenSystemInformation* found = m.SystemByInputHash(system.inputSystemHash);
            FuzzRequire(found != nullptr && found <= &system &&
                        found->inputSystemHash == system.inputSystemHash);
            FuzzRequire(Inside(m.AtlasByInputHash(system.inputSystemHash), m.m_SystemAtlases));
            int32_t x = 0, y = 0;
            m.TerrainChunksByInputHash(system.inputSystemHash, x, y);
        }
    }
    for (const EnlightenRendererInformation& renderer : m.m_Renderers)
    {
        const EnlightenRendererInformation* found = m.FindRendererInformation(renderer.renderer);
        FuzzRequire(found != nullptr && found <= &renderer && found->renderer == renderer.renderer);
        m.InputSystemHashOfRenderer(renderer.renderer);
        const Vector4f st = RealtimeLightmapScaleOffset(nullptr, renderer);
        FuzzRequire(std::memcmp(&st, &renderer.dynamicLightmapSTInSystem, sizeof(st)) == 0);
    }
    // The terrains' chunks (a bounded number of each, so that large inputs stay quick).
    const size_t terrains = std::min<size_t>(m.m_TerrainChunks.size(), 4);
    for (size_t t = 0; t < terrains; ++t)
    {
        const EnlightenTerrainChunksInformation& terrain = m.m_TerrainChunks[t];
        const EnlightenRendererInformation* renderer = m.FirstRendererOfSystem(terrain.firstSystemId);
        if (renderer == nullptr)
            continue;
        int32_t first = 0, x = 0, y = 0;
        FuzzRequire(m.FindTerrainChunks(renderer->renderer, first, &x, &y));
        FuzzRequire(Inside(m.FirstRendererOfSystem(first), m.m_Renderers));
        const int64_t begin = std::max<int64_t>(terrain.firstSystemId, 0);
        const int64_t end = std::min<int64_t>(begin + 8, int64_t(m.m_Systems.size()));
        for (int64_t s = begin; s < end; ++s)
        {
            Vector4f scaleOffset;
            if (m.TerrainChunkScaleOffset(renderer->renderer, m.m_Systems[size_t(s)].inputSystemHash,
                                          scaleOffset))
                FuzzRequire(std::isfinite(scaleOffset.x) && std::isfinite(scaleOffset.y) &&
                            std::isfinite(scaleOffset.z) && std::isfinite(scaleOffset.w));
        }
    }
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    m.CollectRadiositySystemHashes(hashes);
    FuzzRequire(hashes.size() == m.m_Systems.size());
    m.CollectProbeSetHashes(hashes);
    FuzzRequire(hashes.size() == m.m_Probesets.size());

    EnlightenSceneMapping merged;
    merged.ResetMappingRanges(0);
    merged.AppendSceneMapping(1, m);
    merged.AppendSceneMapping(2, m);
    FuzzRequire(merged.m_Renderers.size() == 2 * m.m_Renderers.size() &&
                merged.m_Systems.size() == 2 * m.m_Systems.size() &&
                merged.m_Probesets.size() == 2 * m.m_Probesets.size() &&
                merged.m_SystemAtlases.size() == 2 * m.m_SystemAtlases.size() &&
                merged.m_TerrainChunks.size() == 2 * m.m_TerrainChunks.size());
    for (int round = 0; round < 2; ++round)
    {
        const size_t renderers = merged.m_Renderers.size(), systemCount = merged.m_Systems.size(),
                     probes = merged.m_Probesets.size(), atlases = merged.m_SystemAtlases.size();
        merged.RemoveSceneMapping(0);
        FuzzRequire(merged.m_Renderers.size() <= renderers && merged.m_Systems.size() <= systemCount &&
                    merged.m_Probesets.size() <= probes && merged.m_SystemAtlases.size() <= atlases);
        for (const EnlightenRendererInformation& renderer : merged.m_Renderers)
            FuzzRequire(Inside(merged.FindRendererInformation(renderer.renderer), merged.m_Renderers));
    }
}

void Use(LightmapSettings& settings)
{
    UseMapping(*GetEnlightenSceneMapping(settings));
    const int32_t mode = settings.GetLightmapsMode();
    FuzzRequire(mode == 0 || mode == 1);

    // The stored form is stable after one pass, through either reader.
    dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
    FuzzRequire(WriteObjectToMemory(settings, first, 0));
    for (uint8_t readMode : {uint8_t(0), uint8_t(1)})
    {
        LightmapSettings* copy = NewSettings();
        FuzzReadObject(*copy, *g_Tree, readMode, first.data(), first.size());
        FuzzRequire(WriteObjectToMemory(*copy, second, 0));
        FuzzRequire(second.size() == first.size() &&
                    std::memcmp(second.data(), first.data(), first.size()) == 0);
        DeleteObjectInternal(copy);
    }
}

void WriteSeed(const char* folder, int& index, LightmapSettings& settings)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(settings, bytes, 0))
        std::exit(1);
    for (uint8_t mode : {uint8_t(0), uint8_t(1)})
        FuzzWriteSeed(folder, index++, mode, bytes.data(), bytes.size());
}

Hash128 SeedHash(uint32_t n)
{
    Hash128 hash;
    hash.u32[0] = n;
    hash.u32[1] = n * 2654435761u;
    return hash;
}

// One scene's mapping: systems of 1 to 3 renderers, two systems per atlas, probe sets and a 2 x 2 terrain.
EnlightenSceneMapping SeedMapping(uint32_t scene, uint32_t systems)
{
    EnlightenSceneMapping m;
    for (uint32_t s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(m.m_Renderers.size());
        system.rendererSize = 1 + s % 3;
        system.atlasIndex = int32_t(s / 2);
        system.atlasOffsetX = int32_t(8 * (s % 2));
        system.inputSystemHash = SeedHash(scene * 100 + s);
        system.radiositySystemHash = SeedHash(scene * 100 + 50 + s);
        for (uint32_t r = 0; r < system.rendererSize; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = g_Textures[(s + r) % 2]->GetInstanceID();
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f * float(r), 0.0f);
            renderer.systemId = int32_t(s);
            renderer.instanceHash = SeedHash(scene * 1000 + uint32_t(m.m_Renderers.size()));
            m.m_Renderers.push_back(renderer);
        }
        m.m_Systems.push_back(system);
    }
    for (uint32_t a = 0; a < (systems + 1) / 2; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = SeedHash(scene * 10 + a);
        atlas.firstSystemId = int32_t(2 * a);
        m.m_SystemAtlases.push_back(atlas);
    }
    m.m_Probesets.push_back(SeedHash(scene * 7));
    if (systems >= 4)
        m.m_TerrainChunks.push_back({0, 2, 2});
    m.RebuildRendererLookup();
    return m;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    LightmapSettings* empty = NewSettings();
    WriteSeed(folder, index, *empty);
    DeleteObjectInternal(empty);

    for (uint32_t scenes = 1; scenes <= 3; ++scenes)
    {
        LightmapSettings* settings = NewSettings();
        EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        for (uint32_t scene = 1; scene <= scenes; ++scene)
            mapping.AppendSceneMapping(int32_t(scene), SeedMapping(scene, 2 * scene + 1));
        for (uint32_t i = 0; i < scenes; ++i)
            settings->GetLightmapsForWriting().push_back(
                {PPtr<Texture2D>(static_cast<Texture2D*>(g_Textures[0])),
                 PPtr<Texture2D>(static_cast<Texture2D*>(g_Textures[1])), PPtr<Texture2D>()});
        settings->SetLightProbes(PPtr<Object>(g_Textures[1]));
        settings->SetUseShadowmask(scenes % 2 == 0);
        GISettings& gi = settings->GetSharedData()->m_GISettings;
        gi.m_BounceScale = 0.5f * float(scenes);
        gi.m_EnvironmentLightingMode = scenes % 2;
        gi.m_EnableRealtimeLightmaps = scenes != 2;
        settings->GetSharedData()->m_LightmapsMode = int32_t(scenes % 2);
        WriteSeed(folder, index, *settings);
        DeleteObjectInternal(settings);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    RegisterGameManagerClasses();
    RegisterLightmapSettingsClass("Core");
    InitializeAllRuntimeTypes();
    // Two live objects for stored references to name (their IDs are what the seeds store).
    for (Object*& texture : g_Textures)
        texture = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemDefault,
                                        kCreateObjectDefault);
    g_Tree = FuzzTypeTreeOf(NewSettings());
    FuzzWriteSeedsIfAsked("LIGHTMAP_SETTINGS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(
        data, size, *g_Tree, [] { return NewSettings(); }, [](LightmapSettings& s) { Use(s); });
    return 0;
}
