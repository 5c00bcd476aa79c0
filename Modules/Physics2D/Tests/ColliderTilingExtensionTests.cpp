// The colliders' tiling extension: when two tiling states are equal (exact floats, thresholds within
// 1e-6), when a new state is stored and when it asks for a rebuild, what reset keeps, whether
// tiling is active, the renderer's message reaching the box and the polygon, and the lookups on a
// game object without a sprite renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/ColliderTilingExtension.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"

namespace
{
// The extension alone, counting its rebuild requests.
struct CountingTiling : ColliderTilingExtension
{
    int rebuilds = 0;
    void OnTilingChangedSlot() override { ++rebuilds; }
};

ColliderSpriteTiling SlicedState()
{
    ColliderSpriteTiling state;
    state.border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
    state.pivot = Vector2f(0.5f, 0.5f);
    state.oldSize = Vector2f(1, 1);
    state.newSize = Vector2f(3, 1);
    state.drawMode = 1;
    state.adaptiveTilingThreshold = 0.5f;
    return state;
}

TEST(ColliderTilingExtensionTest, StatesAreEqualFloatForFloatAndThresholdsWithinTolerance)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        void (*edit)(ColliderSpriteTiling&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](ColliderSpriteTiling&) {}, true},
        {"threshold up by 5e-7", [](ColliderSpriteTiling& s) { s.adaptiveTilingThreshold += 5e-7f; }, true},
        {"threshold up by 1e-5", [](ColliderSpriteTiling& s) { s.adaptiveTilingThreshold += 1e-5f; }, false},
        {"border moved by 1e-7", [](ColliderSpriteTiling& s) { s.border.x += 1e-7f; }, false},
        {"pivot y", [](ColliderSpriteTiling& s) { s.pivot.y = 0.0f; }, false},
        {"old size", [](ColliderSpriteTiling& s) { s.oldSize.x = 2.0f; }, false},
        {"new size", [](ColliderSpriteTiling& s) { s.newSize.y = 1.0001f; }, false},
        {"draw mode", [](ColliderSpriteTiling& s) { s.drawMode = 2; }, false},
        {"adaptive", [](ColliderSpriteTiling& s) { s.adaptiveTiling = true; }, false},
    };
    for (const Case& c : cases)
    {
        ColliderSpriteTiling edited = SlicedState();
        c.edit(edited);
        EXPECT_EQ(TilingStatesEqual(SlicedState(), edited), c.equal) << c.name;
        EXPECT_EQ(TilingStatesEqual(edited, SlicedState()), c.equal) << c.name;
    }
    ColliderSpriteTiling withNaN = SlicedState();
    withNaN.newSize.x = nan;
    EXPECT_FALSE(TilingStatesEqual(withNaN, withNaN)) << "a NaN is never equal";
}

TEST(ColliderTilingExtensionTest, ANewStateIsStoredAndRebuildsOnlyWithAutoTiling)
{
    CountingTiling tiling;
    EXPECT_FALSE(tiling.IsTilingActive());
    // Auto tiling off: stored, no rebuild; turning it on later does not rebuild by itself.
    tiling.SetTilingProperty(SlicedState());
    EXPECT_EQ(tiling.rebuilds, 0);
    EXPECT_EQ(tiling.m_SpriteTilingProperty.drawMode, 1);
    tiling.m_AutoTiling = true;
    EXPECT_EQ(tiling.rebuilds, 0);
    EXPECT_TRUE(tiling.IsTilingActive());
    // The same state twice: no rebuild; a changed one: one.
    tiling.SetTilingProperty(SlicedState());
    EXPECT_EQ(tiling.rebuilds, 0);
    ColliderSpriteTiling wider = SlicedState();
    wider.newSize.x = 4.0f;
    tiling.SetTilingProperty(wider);
    tiling.SetTilingProperty(wider);
    EXPECT_EQ(tiling.rebuilds, 1);
    EXPECT_FLOAT_EQ(tiling.m_SpriteTilingProperty.newSize.x, 4.0f);
    // Simple drawing is never tiling, auto tiling or not.
    ColliderSpriteTiling simple = wider;
    simple.drawMode = 0;
    tiling.SetTilingProperty(simple);
    EXPECT_EQ(tiling.rebuilds, 2);
    EXPECT_FALSE(tiling.IsTilingActive());
    // Reset clears auto tiling and keeps the state.
    tiling.SetTilingProperty(wider);
    tiling.ColliderTilingExtension::Reset();
    EXPECT_FALSE(tiling.m_AutoTiling);
    EXPECT_TRUE(TilingStatesEqual(tiling.m_SpriteTilingProperty, wider));
}

class ColliderTilingTest : public Physics2DTest
{
};

TEST_F(ColliderTilingTest, TheRenderersMessageReachesBothCollidersAndTheLookupsNeedARenderer)
{
    Transform* t = MakeObject("tiled", Vector3f(0, 0, 0));
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*t);
    box->m_AutoTiling = true;
    ASSERT_NE(kSpriteTilingPropertyChangeMessage.messageID, kMessageIDNotNumbered);
    SpriteTilingProperty sent;
    sent.border = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    sent.newSize = Vector2f(5, 2);
    sent.drawMode = 2;
    sent.adaptiveTiling = true;
    sent.adaptiveTilingThreshold = 0.75f;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(&sent);
    GameObjectSendMessage(t->GetGameObject(), kSpriteTilingPropertyChangeMessage, data);
    for (const ColliderTilingExtension* tiling : {static_cast<const ColliderTilingExtension*>(box),
                                                  static_cast<const ColliderTilingExtension*>(polygon)})
    {
        EXPECT_TRUE(TilingStatesEqual(tiling->m_SpriteTilingProperty, ToColliderSpriteTiling(sent)));
        EXPECT_FLOAT_EQ(tiling->m_SpriteTilingProperty.border.w, 0.4f);
    }
    EXPECT_TRUE(box->IsTilingActive());
    EXPECT_FALSE(polygon->IsTilingActive()) << "auto tiling is off on the polygon";
    EXPECT_EQ(box->GetShapes().size(), 1u) << "the box rebuilt its shapes";
    // A box's reset clears auto tiling with the rest of its fields; the tiling state stays.
    box->m_Size = Vector2f(3, 3);
    box->Reset();
    EXPECT_FALSE(box->m_AutoTiling);
    EXPECT_FLOAT_EQ(box->m_Size.x, 1.0f);
    EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, 2);

    // Without a sprite renderer the stored state stays and there are no bounds.
    const ColliderSpriteTiling before = polygon->m_SpriteTilingProperty;
    polygon->ReadSpriteRendererTiling(*polygon);
    EXPECT_TRUE(TilingStatesEqual(polygon->m_SpriteTilingProperty, before));
    AABB bounds(Vector3f(7, 7, 7), Vector3f(1, 1, 1));
    EXPECT_FALSE(ColliderTilingExtension::GetSpriteBounds(*polygon, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 7.0f) << "left as it was";
}
} // namespace
