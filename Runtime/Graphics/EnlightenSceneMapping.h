#pragma once
// EnlightenSceneMapping: ties a scene's precomputed realtime global-illumination data (systems, probe
// sets, system atlases and terrain chunk systems, all named by 128-bit hashes) to the scene's renderers.
// The lightmap settings hold one and store it; the GI runtime asks it, for a renderer, for its system,
// its place in the system's realtime lightmap and the atlas that holds it. Additively loaded scenes
// append their mapping behind the current one (every cross-index adjusted) and cut it out again when
// they are unloaded.
//
// Invariants kept by append and removal: a system's renderers are the run [rendererIndex, rendererIndex
// + rendererSize) of m_Renderers; each appended scene's renderers, systems and atlases lie behind those
// of the scenes before it; the scene ranges are in append order. Stored data may break them: every
// query checks the index it follows and answers none for one past its array.
//
// The renderer lookup (instance ID -> index, sorted, the lowest index kept for a repeated ID) is
// rebuilt after every change of m_Renderers by append, removal and the reads; code that changes the
// array in place calls RebuildRendererLookup.
//
// Threads: main thread (a plain value otherwise).

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class BaseRenderer;
class Object;

// A hash as its stored form: sixteen "UInt8" fields "bytes[0]" .. "bytes[15]" in memory order.
struct EnlightenHash128Field
{
    Hash128 hash;

    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[kHash128ByteCount] = {
            "bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
            "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
            "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u32);
        for (size_t i = 0; i < kHash128ByteCount; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// Transfers one hash through its stored form (a field the reads do not find keeps its value).
template <class TransferFunction>
void TransferEnlightenHash(TransferFunction& transfer, Hash128& hash, const char* name)
{
    EnlightenHash128Field field{hash};
    transfer.Transfer(field, name);
    hash = field.hash;
}

struct EnlightenRendererInformation
{
    int32_t renderer = 0; // instance ID
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId = -1;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(renderer);
        transfer.Transfer(reference, "renderer");
        renderer = reference.GetInstanceID();
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        TransferEnlightenHash(transfer, instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = -1;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        TransferEnlightenHash(transfer, inputSystemHash, "inputSystemHash");
        TransferEnlightenHash(transfer, radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        TransferEnlightenHash(transfer, atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// The stored sizes of the records, against which the reads check array counts.
template <class Record, size_t StoredBytes, bool MightContainPPtr>
struct EnlightenRecordSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = MightContainPPtr;
    static constexpr size_t kMinStoredBytes = StoredBytes;
    static const char* GetTypeString() { return Record::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(Record& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template <>
struct SerializeTraits<EnlightenHash128Field>
    : EnlightenRecordSerializeTraits<EnlightenHash128Field, 16, false>
{
};
template <>
struct SerializeTraits<EnlightenRendererInformation>
    : EnlightenRecordSerializeTraits<EnlightenRendererInformation, 48, true>
{
};
template <>
struct SerializeTraits<EnlightenSystemInformation>
    : EnlightenRecordSerializeTraits<EnlightenSystemInformation, 52, false>
{
};
template <>
struct SerializeTraits<EnlightenSystemAtlasInformation>
    : EnlightenRecordSerializeTraits<EnlightenSystemAtlasInformation, 24, false>
{
};
template <>
struct SerializeTraits<EnlightenTerrainChunksInformation>
    : EnlightenRecordSerializeTraits<EnlightenTerrainChunksInformation, 12, false>
{
};

// What one loaded scene added to a merged list: [first, first + count) and, for the scene mapping, its
// probe sets [probeFirst, probeFirst + probeCount). The lightmap list uses the first pair only.
struct SceneLightingRange
{
    int32_t scene = -1;
    int32_t first = 0;
    int32_t count = 0;
    int32_t probeFirst = 0;
    int32_t probeCount = 0;
};

// Where renderer lightmap indices move after a scene's lightmaps left: indices from first on (below
// 0xFFFE) add shift. first -1 matches nothing.
struct LightmapIndexShift
{
    int32_t first = -1;
    int32_t shift = 0;
};

class EnlightenSceneMapping
{
public:
    dynamic_array<EnlightenRendererInformation> m_Renderers{kMemDynamicArray};
    dynamic_array<EnlightenSystemInformation> m_Systems{kMemDynamicArray};
    dynamic_array<Hash128> m_Probesets{kMemDynamicArray};
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases{kMemDynamicArray};
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks{kMemDynamicArray};

    bool IsEmpty() const
    {
        return m_Renderers.empty() && m_Systems.empty() && m_Probesets.empty() && m_SystemAtlases.empty() &&
               m_TerrainChunks.empty();
    }

    // ---- Queries (none for an index that leads past its array) ----

    const EnlightenRendererInformation* FindRendererInformation(int32_t rendererInstanceID) const;
    const EnlightenRendererInformation* FirstRendererOfSystem(int32_t systemIndex) const;
    // The system's rendererSize; 0 for an index out of range. A run reaching past m_Renderers counts
    // only the renderers that exist.
    uint32_t RendererCountOfSystem(int32_t systemIndex) const;
    // The input hash of the renderer's system; all zero when the renderer is not in the mapping.
    Hash128 InputSystemHashOfRenderer(int32_t rendererInstanceID) const;
    // The first system with that input hash, or -1.
    int32_t FindSystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemInformation* SystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* AtlasOfSystem(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* AtlasByInputHash(const Hash128& hash) const;
    // Every system's radiosity hash, in system order (the array is resized to the system count).
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void CollectProbeSetHashes(dynamic_array<Hash128>& hashes) const;
    // The first terrain entry whose first system's first renderer is the terrain renderer.
    bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t* chunksInX = nullptr,
                           int32_t* chunksInY = nullptr) const;
    // The first terrain entry whose first system has the input hash.
    bool TerrainChunksByInputHash(const Hash128& hash, int32_t& chunksInX, int32_t& chunksInY) const;
    // The scale (x, y) and offset (z, w) of the terrain's chunk whose system has the hash: for chunk j
    // of an X x Y terrain (1/X, 1/Y, (j mod X)/X, (j div X)/Y). False when no chunk of the terrain has it.
    bool TerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& systemHash,
                                 Vector4f& scaleOffset) const;
    // Index of the first scene range of the scene, or -1.
    int32_t FindSceneRange(int32_t scene) const;
    const dynamic_array<SceneLightingRange>& GetSceneRanges() const { return m_SceneRanges; }

    // ---- Changes ----

    // The ranges become the single range (scene, 0, systems, 0, probe sets), none when both are 0.
    void ResetMappingRanges(int32_t scene);
    // Appends the source's records behind this mapping's with every cross-index moved past the ones
    // already here, and records the scene's range. The source may be this mapping.
    void AppendSceneMapping(int32_t scene, const EnlightenSceneMapping& source);
    // Cuts out the part of scene range rangeIndex and moves the indices of the parts behind it back.
    // Returns the shift for the renderers' realtime lightmap indices: (highest atlas + 1, -atlas count)
    // when the range was not the last one, else (-1, 0), as for an index out of range (nothing changes).
    LightmapIndexShift RemoveSceneMapping(int32_t rangeIndex);
    void RebuildRendererLookup();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }

private:
    struct LookupEntry
    {
        int32_t instanceID;
        int32_t index;
    };
    const EnlightenSystemInformation* SystemAt(int64_t index) const;
    dynamic_array<SceneLightingRange> m_SceneRanges{kMemDynamicArray};
    dynamic_array<LookupEntry> m_RendererLookup{kMemDynamicArray};
};

// The realtime lightmap scale-offset of a renderer: the one inside its system, unless the renderer is
// drawn from a combined static-batch mesh (whose realtime coordinates already carry the renderer's own
// scale-offset), when that part is taken out again. A zero renderer scale leaves the value as it is.
Vector4f RealtimeLightmapScaleOffset(const BaseRenderer* renderer, const EnlightenRendererInformation& info);

template <class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Align();
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        dynamic_array<EnlightenHash128Field> probesets(kMemTempAlloc);
        probesets.resize(m_Probesets.size());
        for (size_t i = 0; i < m_Probesets.size(); ++i)
            probesets[i].hash = m_Probesets[i];
        transfer.Transfer(probesets, "m_Probesets");
        if constexpr (TransferFunction::IsReading())
        {
            m_Probesets.resize(probesets.size());
            for (size_t i = 0; i < probesets.size() && i < m_Probesets.size(); ++i)
                m_Probesets[i] = probesets[i].hash;
        }
    }
    transfer.Align();
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Align();
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        RebuildRendererLookup();
}
