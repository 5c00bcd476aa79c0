// The terrain and vegetation start-up statics: the pools, the vertex-buffer slots, the message, the
// four groups of property names and the tree-wind runtime they start.
#include "Runtime/Graphics/Renderers/TerrainHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Checks what engine start-up leaves in place for terrain and vegetation, reading it through the
// global accessors without creating anything first. The read-only tests compare pools, slots,
// names and the message with fixed expectations. The others act on the shared state: they take
// pool elements, run the wind hook, or destroy and recreate the statics. Since that state is
// global, each of these puts back what it changed before it ends: elements are returned, winds and
// the time manager are taken out, and the statics are created again.
class TerrainHooksTest : public enginetests::EngineTest
{
};

TEST_F(TerrainHooksTest, TheEngineStartHasMadeThePoolsSlotsAndWindRuntime)
{
    // Stops the test here if start-up made nothing, because the checks below dereference the pools
    // and the wind manager.
    ASSERT_TRUE(AreTerrainStaticsCreated());
    const struct
    {
        const char* what;
        const LockedMemoryPool* pool;
        MemLabelIdentifier label;
        // Both sizes are in bytes. A 4096 bubble has room for a single 3200-byte element, while
        // 0x8000 (32768) has room for at most 819 elements of 40 bytes.
        size_t element, bubble;
    } pools[] = {
        {"QuadTreeNodeRenderer", GetQuadTreeNodeRendererPool(), kMemTerrainId, 3200, 4096},
        {"MemPoolAlloc", GetMemPoolAllocPool(), kMemPoolAllocId, 40, 0x8000},
        {"SpeedTreeLocalWind", GetSpeedTreeLocalWindPool(), kMemTerrainId, kSpeedTreeLocalWindElementSize,
         40960},
    };
    for (const auto& p : pools)
    {
        // An assertion rather than an expectation, since the lines below go through the pointer.
        ASSERT_NE(p.pool, nullptr) << p.what;
        EXPECT_EQ(p.pool->GetPool().GetLabel().identifier, p.label) << p.what;
        EXPECT_EQ(p.pool->GetPool().GetBlockSize(), p.element) << p.what;
        EXPECT_EQ(p.pool->GetPool().GetBubbleSize(), p.bubble) << p.what;
        EXPECT_EQ(p.pool->GetPool().GetAlignment(), 16u) << p.what;
    }
    // Only a lower bound: the table row above uses the constant itself, so it would accept
    // whatever value the constant had. At 1888 bytes a 40960-byte bubble holds at most 21
    // elements.
    EXPECT_GE(kSpeedTreeLocalWindElementSize, 1888u);
    // Only the general pool is on the process-wide list.
    bool listed = false, quadListed = false;
    // Scans the whole list and accumulates with "or", so the position of the pool does not matter.
    // The addresses compared are those of the inner pools, not of their locked wrappers.
    for (size_t i = 0; i < GetRegisteredMemoryPoolCount(); ++i)
    {
        listed = listed || GetRegisteredMemoryPool(i) == &GetMemPoolAllocPool()->GetPool();
        quadListed = quadListed || GetRegisteredMemoryPool(i) == &GetQuadTreeNodeRendererPool()->GetPool();
    }
    EXPECT_TRUE(listed);
    EXPECT_FALSE(quadListed);

    const TerrainVertexBufferSlot* slots = GetTerrainVertexBufferSlots();
    ASSERT_NE(slots, nullptr);
    for (size_t i = 0; i < kTerrainVertexBufferSlotCount; ++i)
    {
        EXPECT_EQ(slots[i].value, 0u) << i;
        EXPECT_EQ(slots[i].buffer, nullptr) << i;
    }

    ASSERT_NE(GetSpeedTreeWindManager(), nullptr);
    EXPECT_TRUE(GetSpeedTreeWindManager()->GetGlobalWinds().empty());
    EXPECT_TRUE(GetSpeedTreeWindManager()->GetLocalWinds().empty());
    // The hash values are not pinned; they only have to be non-zero and different from each other.
    EXPECT_NE(GetSpeedTreeWindOffHash(), 0u);
    EXPECT_NE(GetSpeedTreeWindOffReducedHash(), 0u);
    EXPECT_NE(GetSpeedTreeWindOffHash(), GetSpeedTreeWindOffReducedHash());
    EXPECT_EQ(GetPlayerLoopCallbacks().E12, &SpeedTreeWindFrameHook);
}

TEST_F(TerrainHooksTest, TheLockedPoolsHandOutAndTakeBackElements)
{
    LockedMemoryPool* pool = GetMemPoolAllocPool();
    ASSERT_NE(pool, nullptr);
    // Counts are compared with this starting value rather than with zero, so elements already in
    // use elsewhere do not disturb the test.
    const size_t before = pool->GetPool().GetLiveBlockCount();
    void* a = pool->Allocate();
    void* b = pool->Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Writes the full advertised element size, so the block must really offer that many bytes.
    std::memset(a, 0xAB, kMemPoolAllocElementSize);
    EXPECT_EQ(pool->GetPool().GetLiveBlockCount(), before + 2);
    pool->Deallocate(a);
    pool->Deallocate(b);
    EXPECT_EQ(pool->GetPool().GetLiveBlockCount(), before);
}

TEST_F(TerrainHooksTest, TheFourGroupsOfPropertyNamesAreRegistered)
{
    const struct
    {
        TerrainPropertyGroup group;
        size_t count;
        const char* first;
        const char* last;
    } groups[] = {
        {TerrainPropertyGroup::kDetailAndGrass, 8, "_MainTex", "_CameraUp"},
        {TerrainPropertyGroup::kSpeedTreeWind, 19, "_ST_WindVector", "_WindQuality"},
        {TerrainPropertyGroup::kSplatMaps, 25, "_Control", "_Smoothness3"},
        {TerrainPropertyGroup::kTreeLightingAndBillboards, 7, "_TerrainTreeLightDirections",
         "_TreeBillboardDistances"},
    };
    // Declared outside the loop so that it spans the groups: a name fails if it occurs twice in
    // one group or once in two of them. The counts add up to 8 + 19 + 25 + 7 = 59 distinct names.
    std::set<std::string> seen;
    for (const auto& g : groups)
    {
        size_t count = 0, idCount = 0;
        const char* const* names = GetTerrainPropertyNameStrings(g.group, count);
        const FastPropertyName* ids = GetTerrainPropertyNames(g.group, idCount);
        // The counts must hold before the arrays are indexed; with a count of 0, names[count - 1]
        // would read outside the array.
        ASSERT_EQ(count, g.count);
        ASSERT_EQ(idCount, g.count);
        EXPECT_STREQ(names[0], g.first);
        EXPECT_STREQ(names[count - 1], g.last);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE(ids[i].IsValid()) << names[i];
            // Looking the string up again must give the stored index, which proves that the string
            // array and the id array run in the same order.
            EXPECT_EQ(FastPropertyNameFromString(names[i]), ids[i].index) << names[i];
            EXPECT_TRUE(seen.insert(names[i]).second) << names[i] << " twice";
        }
    }
    // Starts at 1 so that the 0 checked below can only come from the getter, which has to reset
    // the count for a group outside the four.
    size_t none = 1;
    EXPECT_EQ(GetTerrainPropertyNames(TerrainPropertyGroup(9), none), nullptr);
    EXPECT_EQ(none, 0u);
}

TEST_F(TerrainHooksTest, TheTerrainChangedMessageCarriesItsFlags)
{
    EXPECT_STREQ(kTerrainChangedMessage.messageName, "OnTerrainChanged");
    EXPECT_STREQ(kTerrainChangedMessage.parameterDescriptor, "TerrainChangedFlags");
    EXPECT_NE(kTerrainChangedMessage.parameterType, nullptr);
    bool listed = false;
    for (MessageIdentifier* identifier : GetMessageIdentifierList())
        listed = listed || identifier == &kTerrainChangedMessage;
    EXPECT_TRUE(listed);
}

// The player loop's frame-started hook advances the flagged winds to the time manager's time.
TEST_F(TerrainHooksTest, TheFrameHookAdvancesTheFlaggedWindsToTheCurrentTime)
{
    SpeedTreeWindManager* manager = GetSpeedTreeWindManager();
    ASSERT_NE(manager, nullptr);
    auto* time = NewManagerObject<TimeManager>();
    ASSERT_NE(time, nullptr);
    // The hook takes no arguments, so the clock has to be in the manager context before it is
    // called.
    SetManagerInContext(kManagerTimeManager, time);
    time->Update();
    SpeedTreeWind flagged, idle;
    flagged.gustsEnabled = idle.gustsEnabled = false;
    manager->AddGlobalWind(&flagged);
    manager->AddGlobalWind(&idle);
    // The two winds were just appended, so size - 2 is the index of the first of them, here 2 - 2
    // = 0.
    manager->FlagGlobalWind(manager->GetGlobalWinds().size() - 2);
    ASSERT_EQ(GetPlayerLoopCallbacks().E12, &SpeedTreeWindFrameHook);
    GetPlayerLoopCallbacks().E12();
    // Rounded to float and back because the comparison is exact: a time such as 0.1 has different
    // values in float and double.
    const double now = double(float(time->GetCurTime()));
    EXPECT_EQ(flagged.lastTime, now);
    EXPECT_EQ(flagged.table[1][2], 1.0f) << "advanced: its table was written";
    EXPECT_EQ(idle.lastTime, now);
    EXPECT_EQ(idle.table[1][2], 0.0f) << "only its clock followed";
    EXPECT_EQ(manager->GetLastUpdateTime(), float(time->GetCurTime()));
    // The manager was given the addresses of two local objects, so both must be unlisted before
    // they go out of scope.
    manager->RemoveGlobalWind(&flagged);
    manager->RemoveGlobalWind(&idle);
    manager->RemoveGlobalWind(&idle); // no longer listed: nothing
    EXPECT_TRUE(manager->GetGlobalWinds().empty());
    SetManagerInContext(kManagerTimeManager, nullptr);
}

// Destroyed and made again (as a second engine start in one process does): everything comes back,
// and the wind hook leaves the player loop with its runtime.
TEST_F(TerrainHooksTest, TheStaticsGoAndComeBack)
{
    ASSERT_TRUE(AreTerrainStaticsCreated());
    // Taken before the teardown. The count then drops by one, not three, because just one of the
    // three pools is on the process-wide list.
    const size_t pools = GetRegisteredMemoryPoolCount();
    DestroyTerrainStatics();
    EXPECT_FALSE(AreTerrainStaticsCreated());
    EXPECT_EQ(GetQuadTreeNodeRendererPool(), nullptr);
    EXPECT_EQ(GetMemPoolAllocPool(), nullptr);
    EXPECT_EQ(GetTerrainVertexBufferSlots(), nullptr);
    EXPECT_EQ(GetSpeedTreeWindManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().E12, nullptr);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), pools - 1);
    DestroyTerrainStatics(); // nothing more to do
    CreateTerrainStatics();
    EXPECT_TRUE(AreTerrainStaticsCreated());
    EXPECT_NE(GetSpeedTreeWindManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().E12, &SpeedTreeWindFrameHook);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), pools);
}
} // namespace
