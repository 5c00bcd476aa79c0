/*
 * Builds and tears down a set of process-wide terrain resources: shader property names in four
 * groups, two locked pools, an array of vertex-buffer slots and the tree-wind runtime. A static
 * registration object hands the create and destroy functions to the runtime-static system, and one
 * flag keeps each from running twice in a row. The getters only expose the globals those two
 * functions fill and clear. Name strings and registered names live in parallel tables that share
 * one index and one count.
 */
#include "Runtime/Graphics/Renderers/TerrainHooks.h"

#include <iterator>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Utilities/RuntimeStatic.h"

MessageIdentifier kTerrainChangedMessage("OnTerrainChanged", kMessageNoOptions,
                                         GetMessageParameterType(MessageParameterType::kInt),
                                         "TerrainChangedFlags");

namespace
{
const char* const kDetailNames[] = {"_MainTex",         "_Cutoff",     "_maxDistanceSqr", "_CameraPosition",
                                    "_WaveAndDistance", "_WavingTint", "_CameraRight",    "_CameraUp"};
const char* const kWindNames[] = {"_ST_WindVector",
                                  "_ST_WindGlobal",
                                  "_ST_WindBranch",
                                  "_ST_WindBranchTwitch",
                                  "_ST_WindBranchWhip",
                                  "_ST_WindBranchAnchor",
                                  "_ST_WindBranchAdherences",
                                  "_ST_WindTurbulences",
                                  "_ST_WindLeaf1Ripple",
                                  "_ST_WindLeaf1Tumble",
                                  "_ST_WindLeaf1Twitch",
                                  "_ST_WindLeaf2Ripple",
                                  "_ST_WindLeaf2Tumble",
                                  "_ST_WindLeaf2Twitch",
                                  "_ST_WindFrondRipple",
                                  "_ST_WindAnimation",
                                  "_WindEnabled",
                                  "_Wind",
                                  "_WindQuality"};
const char* const kSplatNames[] = {
    "_Control",   "_SpecColor",   "_Shininess",   "_SpecularTex", "_MetallicTex",
    "_Splat0",    "_Splat1",      "_Splat2",      "_Splat3",      "_Normal0",
    "_Normal1",   "_Normal2",     "_Normal3",     "_Specular0",   "_Specular1",
    "_Specular2", "_Specular3",   "_Metallic0",   "_Metallic1",   "_Metallic2",
    "_Metallic3", "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3"};
const char* const kTreeNames[] = {"_TerrainTreeLightDirections", "_TerrainTreeLightColors",
                                  "_TreeBillboardCameraRight",   "_TreeBillboardCameraUp",
                                  "_TreeBillboardCameraFront",   "_TreeBillboardCameraPos",
                                  "_TreeBillboardDistances"};

// Pairs a name table with its length, because the tables differ in size and decay to plain
// pointers here.
struct Group
{
    const char* const* names;
    size_t count;
};
// Indexed by the value of TerrainPropertyGroup, so the entries must stay in the enum's order, and
// kGroupIDs must follow the same order.
const Group kGroups[kTerrainPropertyGroupCount] = {
    {kDetailNames, std::size(kDetailNames)},
    {kWindNames, std::size(kWindNames)},
    {kSplatNames, std::size(kSplatNames)},
    {kTreeNames, std::size(kTreeNames)},
};

// Each array takes its size from its string table, so a name added there gets its slot here. Entry
// i belongs to string i: "_Splat2" is index 7 in both splat tables.
FastPropertyName g_DetailIDs[std::size(kDetailNames)];
FastPropertyName g_WindIDs[std::size(kWindNames)];
FastPropertyName g_SplatIDs[std::size(kSplatNames)];
FastPropertyName g_TreeIDs[std::size(kTreeNames)];
FastPropertyName* const kGroupIDs[kTerrainPropertyGroupCount] = {g_DetailIDs, g_WindIDs, g_SplatIDs,
                                                                 g_TreeIDs};

LockedMemoryPool* g_QuadTreeNodeRendererPool = nullptr;
LockedMemoryPool* g_MemPoolAllocPool = nullptr;
TerrainVertexBufferSlot* g_VertexBufferSlots = nullptr;
bool g_Created = false;

// An enum with a fixed underlying type can hold any int32_t, so a cast value such as -1 or 4 has
// to be rejected before it indexes the tables.
bool ValidGroup(TerrainPropertyGroup group)
{
    return int32_t(group) >= 0 && int32_t(group) < kTerrainPropertyGroupCount;
}

struct TerrainStaticsRegistration
{
    // After the property-name registry (order 0).
    TerrainStaticsRegistration()
    {
        // Order 1 places creation after the registry that FastPropertyNameInit relies on. The
        // record is a member, so it lives as long as the registration that points to it.
        RegisterRuntimeStatic(
            &record, [](void*) { CreateTerrainStatics(); }, [](void*) { DestroyTerrainStatics(); }, 1,
            nullptr);
    }
    ~TerrainStaticsRegistration() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
// Defined after the tables and globals above: within one source file, objects initialised at run
// time are constructed in order of definition and destroyed in reverse.
TerrainStaticsRegistration g_Registration;
} // namespace

const char* const* GetTerrainPropertyNameStrings(TerrainPropertyGroup group, size_t& count)
{
    if (!ValidGroup(group))
    {
        // The count is written on this path too, so a caller that loops up to count does nothing
        // for a bad group.
        count = 0;
        return nullptr;
    }
    count = kGroups[int32_t(group)].count;
    return kGroups[int32_t(group)].names;
}

const FastPropertyName* GetTerrainPropertyNames(TerrainPropertyGroup group, size_t& count)
{
    if (!ValidGroup(group))
    {
        count = 0;
        return nullptr;
    }
    count = kGroups[int32_t(group)].count;
    // Points into a static array, so the result is non-null for a valid group even before
    // creation; the entries are what change when the statics are created or destroyed.
    return kGroupIDs[int32_t(group)];
}

LockedMemoryPool* GetQuadTreeNodeRendererPool()
{
    return g_QuadTreeNodeRendererPool;
}

LockedMemoryPool* GetMemPoolAllocPool()
{
    return g_MemPoolAllocPool;
}

TerrainVertexBufferSlot* GetTerrainVertexBufferSlots()
{
    return g_VertexBufferSlots;
}

bool AreTerrainStaticsCreated()
{
    return g_Created;
}

void CreateTerrainStatics()
{
    if (g_Created)
        return;
    g_Created = true;
    // Walks both tables with the same indices, which gives each string its registered name at the
    // same position.
    for (int32_t g = 0; g < kTerrainPropertyGroupCount; ++g)
        for (size_t i = 0; i < kGroups[g].count; ++i)
            FastPropertyNameInit(&kGroupIDs[g][i], kGroups[g].names[i]);
    // The node renderers that would fill this pool are absent: one element a requested block.
    g_QuadTreeNodeRendererPool = NEW_WITH_LABEL(LockedMemoryPool, kMemTerrain)(
        kMemTerrain, "QuadTreeNodeRenderer", kQuadTreeNodeRendererPoolBlockSize,
        kQuadTreeNodeRendererPoolBlockSize, 16);
    CreateSpeedTreeWindRuntime();
    void* slots =
        MALLOC_WITH_LABEL(kMemDefault, sizeof(TerrainVertexBufferSlot) * kTerrainVertexBufferSlotCount);
    g_VertexBufferSlots = static_cast<TerrainVertexBufferSlot*>(slots);
    // The allocation is raw memory, so each slot is constructed in place. This sets buffer to
    // null, which DestroyTerrainStatics tests to decide what to free.
    for (size_t i = 0; i < kTerrainVertexBufferSlotCount; ++i)
        new (&g_VertexBufferSlots[i]) TerrainVertexBufferSlot();
    // A block of 0x8000 (32768) bytes has room for at most 819 elements of 40 bytes, since 819 *
    // 40 = 32760.
    g_MemPoolAllocPool = NEW_WITH_LABEL(LockedMemoryPool, kMemPoolAlloc)(
        kMemPoolAlloc, "MemPoolAlloc", kMemPoolAllocElementSize, kMemPoolAllocBlockSize, 16);
    g_MemPoolAllocPool->RegisterPool();
}

void DestroyTerrainStatics()
{
    if (!g_Created)
        return;
    g_Created = false;
    // Teardown runs in the reverse order of creation, except for the property names, which are
    // reset last. Each pointer is cleared after its release, so the getters return null again.
    DeleteWithLabel(g_MemPoolAllocPool, kMemPoolAlloc);
    g_MemPoolAllocPool = nullptr;
    // Buffers still held by slots are freed first, since the array holds the pointers to them.
    // They use a different memory label from the array itself.
    for (size_t i = 0; i < kTerrainVertexBufferSlotCount; ++i)
        if (g_VertexBufferSlots[i].buffer != nullptr)
            FREE_WITH_LABEL(kMemVertexData, g_VertexBufferSlots[i].buffer);
    FREE_WITH_LABEL(kMemDefault, g_VertexBufferSlots);
    g_VertexBufferSlots = nullptr;
    DestroySpeedTreeWindRuntime();
    DeleteWithLabel(g_QuadTreeNodeRendererPool, kMemTerrain);
    g_QuadTreeNodeRendererPool = nullptr;
    // Puts the names back to their default state, so GetTerrainPropertyNames no longer yields
    // registered names and a later create fills them afresh.
    for (int32_t g = 0; g < kTerrainPropertyGroupCount; ++g)
        for (size_t i = 0; i < kGroups[g].count; ++i)
            kGroupIDs[g][i] = FastPropertyName();
}
