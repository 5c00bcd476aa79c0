/*
 * Checks the lists of intermediate renderers kept per camera, from the first request for a list to
 * the shut-down of the map that holds them. The fixture starts the runtime statics, takes the map
 * from them, and gives each renderer it makes a pointer to one shared counter. Renderers are
 * handed to a list by Add and from then on belong to it, so the counter tells exactly when a
 * clear, a removal, a refusal or the shut-down destroyed them.
 */
#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Utilities/HandleTable.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// Counts its destructions.
class CountingRenderer : public IntermediateRenderer
{
public:
    CountingRenderer(MemLabelId label, int* destroyed) : IntermediateRenderer(label), m_Destroyed(destroyed) {}
    ~CountingRenderer() override { ++*m_Destroyed; }

private:
    // Points into the fixture, which outlives the renderers: TearDown releases the statics, and
    // the lists with them, before the fixture's members go.
    int* m_Destroyed;
};

class CameraIntermediateRenderersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRuntimeStatics();
        map = GetCameraIntermediateRendererMap();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override { ReleaseRuntimeStatics(); }
    IntermediateRenderer* NewRenderer()
    {
        // The label is given twice: once for the allocation and once to the constructor.
        return NEW_WITH_LABEL(CountingRenderer, kMemRenderer)(kMemRenderer, &destroyed);
    }
    void Submit(IntermediateRendererList& list, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(list.Add(NewRenderer(), AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1))));
    }

    CameraIntermediateRendererMap* map = nullptr;
    int destroyed = 0;
};

TEST_F(CameraIntermediateRenderersTest, OneListPerCameraMadeOnFirstRequest)
{
    IntermediateRendererList& first = CameraIntermediateRendererMapGet(*map, 10);
    EXPECT_EQ(&CameraIntermediateRendererMapGet(*map, 10), &first);
    IntermediateRendererList& second = CameraIntermediateRendererMapGet(*map, -4);
    // The first reference is used again after the second list is made, so adding a camera must not
    // move the lists already there.
    EXPECT_NE(&second, &first);
    EXPECT_EQ(map->GetListCount(), 2u);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(map->GetMemoryLabel().identifier, kMemRenderer.identifier);
    EXPECT_EQ(map->GetSceneSlot(), 0) << "slot 1 of a fresh table, kept as index minus 1";
}

TEST_F(CameraIntermediateRenderersTest, ClearingACameraWithoutAListMakesNone)
{
    // Neither call may create an entry for a camera it does not know, or clearing would make the
    // map grow.
    CameraIntermediateRendererMapClear(*map, 77, 0);
    CameraIntermediateRendererMapRemove(*map, 77);
    EXPECT_EQ(map->GetListCount(), 0u);
    EXPECT_EQ(map->Find(77), nullptr);
}

TEST_F(CameraIntermediateRenderersTest, ClearingDestroysTheDroppedRenderersAndKeepsTheLists)
{
    IntermediateRendererList& a = CameraIntermediateRendererMapGet(*map, 1);
    IntermediateRendererList& b = CameraIntermediateRendererMapGet(*map, 2);
    Submit(a, 3);
    Submit(b, 2);
    // The last argument is the number of entries to keep from the front: 3 - 1 = 2 are destroyed.
    CameraIntermediateRendererMapClear(*map, 1, 1);
    EXPECT_EQ(destroyed, 2);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.GetBounds(0).m_Center.x, 0.0f) << "the first entry stays";

    CameraIntermediateRendererMapClearAll(*map);
    // Two from before, the one left in the first list and two in the second.
    EXPECT_EQ(destroyed, 5);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(&CameraIntermediateRendererMapGet(*map, 1), &a);
    EXPECT_EQ(&CameraIntermediateRendererMapGet(*map, 2), &b);
    EXPECT_EQ(map->GetListCount(), 2u);
}

TEST_F(CameraIntermediateRenderersTest, RemovingACamerasListDestroysWhatItHeld)
{
    IntermediateRendererList& list = CameraIntermediateRendererMapGet(*map, 5);
    Submit(list, 4);
    CameraIntermediateRendererMapRemove(*map, 5);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(map->Find(5), nullptr);
    EXPECT_EQ(map->GetListCount(), 0u);
    EXPECT_TRUE(CameraIntermediateRendererMapGet(*map, 5).empty()) << "a later request makes a new list";
}

TEST_F(CameraIntermediateRenderersTest, ShutdownDestroysEveryListAndResetsTheSceneTable)
{
    Submit(CameraIntermediateRendererMapGet(*map, 1), 2);
    Submit(CameraIntermediateRendererMapGet(*map, 2), 1);
    // A second slot user: after the reset the map's slot is the table's first again.
    const uint32_t other = HandleTableAllocateIndex(&GetGraphicsSceneHandleTable());
    // The map itself took index 1 when it was made.
    EXPECT_EQ(other, 2u);
    ReleaseRuntimeStatics();
    // After the release the getter answers null until the statics are initialized again; the
    // fixture's own pointer is stale from here on.
    EXPECT_EQ(GetCameraIntermediateRendererMap(), nullptr);
    EXPECT_EQ(destroyed, 3);
    InitializeRuntimeStatics();
    ASSERT_NE(GetCameraIntermediateRendererMap(), nullptr);
    EXPECT_EQ(GetCameraIntermediateRendererMap()->GetSceneSlot(), 0);
    EXPECT_EQ(HandleTableAllocateIndex(&GetGraphicsSceneHandleTable()), 2u) << "the old slot 2 was forgotten";
}

TEST_F(CameraIntermediateRenderersTest, ACulledListRefusesRenderersAndDestroysThem)
{
    IntermediateRendererList& list = CameraIntermediateRendererMapGet(*map, 3);
    Submit(list, 1);
    list.SetCulled(true);
    LogCapture capture;
    EXPECT_FALSE(list.Add(NewRenderer(), AABB()));
    EXPECT_EQ(capture.Count("already been culled"), 1u);
    // Only the refused renderer is counted; the one submitted earlier is still in the list.
    EXPECT_EQ(destroyed, 1) << "the refused renderer is not leaked";
    EXPECT_EQ(list.size(), 1u);
    list.Clear();
    EXPECT_TRUE(list.Add(NewRenderer(), AABB())) << "a cleared list takes renderers again";
}
} // namespace
