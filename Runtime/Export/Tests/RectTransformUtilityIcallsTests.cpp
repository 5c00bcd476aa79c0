// RazezAraruz.RectTransformUtility through its managed members: snapping on a pixel-perfect canvas
// reaches the canvas code, a null or destroyed argument reaches it as null (no snapping, a false point
// test) without raising.

#include <gtest/gtest.h>

#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::RectTransformUtility;
using RazezAraruz::Vector2;

class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1136; }
    int32_t GetHeight() const override { return 640; }
};

class RectTransformUtilityIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        SetScreenManager(m_Previous);
        EngineTest::TearDown();
    }
    UI::RectTransform* NewRect(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        auto* rect = static_cast<UI::RectTransform*>(
            AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(rect, nullptr) << error.c_str();
        return rect;
    }
    FixedScreen m_Screen;
    ScreenManager* m_Previous = nullptr;
};

TEST_F(RectTransformUtilityIcalls, SnappingAndThePointTestReachTheCanvasCode)
{
    UI::RectTransform* rect = NewRect("Canvas");
    core::string error(kMemString);
    auto* canvas = static_cast<UI::Canvas*>(
        AddComponent(*rect->GetGameObjectPtr(), UI::Canvas::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(canvas, nullptr);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    canvas->SetScaleFactor(2.0f);
    canvas->SetPixelPerfect(true);
    auto* managedRect = static_cast<RazezAraruz::RectTransform*>(ManagedObjectForNative(rect));
    auto* managedCanvas = static_cast<RazezAraruz::Canvas*>(ManagedObjectForNative(canvas));

    const Vector2 snapped =
        RectTransformUtility::PixelAdjustPoint(Vector2{10.3f, 0.0f}, managedRect, managedCanvas);
    EXPECT_NEAR(snapped.x, 10.5f, 1e-4f);
    const Vector2 unsnapped =
        RectTransformUtility::PixelAdjustPoint(Vector2{10.3f, 0.0f}, managedRect, nullptr);
    EXPECT_EQ(unsnapped.x, 10.3f);
    const RazezAraruz::Rect adjusted = RectTransformUtility::PixelAdjustRect(managedRect, managedCanvas);
    EXPECT_NEAR(adjusted.m_Width, 568.0f, 1e-3f);
    const RazezAraruz::Rect none = RectTransformUtility::PixelAdjustRect(nullptr, managedCanvas);
    EXPECT_EQ(none.m_Width, 0.0f);

    // The overlay canvas covers the screen (world position (568, 320), scale 2).
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(managedRect, Vector2{100, 100}, nullptr));
    EXPECT_FALSE(
        RectTransformUtility::RectangleContainsScreenPoint(managedRect, Vector2{2000, 100}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2{100, 100}, nullptr));

    // A destroyed rect reaches the engine as null: no exception, a false test.
    UI::RectTransform* gone = NewRect("Gone");
    auto* managedGone = static_cast<RazezAraruz::RectTransform*>(ManagedObjectForNative(gone));
    DestroyObjectImmediately(gone->GetGameObjectPtr());
    bool inside = true;
    EXPECT_EQ(CatchManaged(
                  [&] {
                      inside = RectTransformUtility::RectangleContainsScreenPoint(managedGone, Vector2{0, 0},
                                                                                  nullptr);
                  }),
              nullptr);
    EXPECT_FALSE(inside);
}
// Managed code reaches both layout flips (declared, but not registered before).
TEST_F(RectTransformUtilityIcalls, TheLayoutFlipsAreRegistered)
{
    EXPECT_NE(scripting::ClassFindMethod(RectTransformUtility::ManagedClass(), "SwapLayoutAxes", 3,
                                         scripting::kFindStaticOnly),
              nullptr);
    EXPECT_NE(scripting::ClassFindMethod(RectTransformUtility::ManagedClass(), "MirrorLayoutOnAxis", 4,
                                         scripting::kFindStaticOnly),
              nullptr);
}
TEST_F(RectTransformUtilityIcalls, WithoutACameraRaysGoIntoTheScreenAndPointsKeepXY)
{
    const RazezAraruz::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2{12.0f, -3.0f});
    EXPECT_EQ(ray.get_origin().x, 12.0f);
    EXPECT_EQ(ray.get_origin().y, -3.0f);
    EXPECT_EQ(ray.get_origin().z, -100.0f);
    EXPECT_EQ(ray.get_direction().z, 1.0f);
    const Vector2 screen =
        RectTransformUtility::WorldToScreenPoint(nullptr, RazezAraruz::Vector3{4.0f, 5.0f, 6.0f});
    EXPECT_EQ(screen.x, 4.0f);
    EXPECT_EQ(screen.y, 5.0f);
}

// A rectangle facing the screen is hit where the point is; one turned edge-on (the ray parallel to its
// plane) is missed, and the world point is left at zero.
TEST_F(RectTransformUtilityIcalls, ScreenPointsMeetTheRectanglePlaneUnlessTheRayIsParallel)
{
    struct Case
    {
        RazezAraruz::Quaternion rotation;
        bool hits;
    };
    // Turned so that its normal has no z at all: x and y of 0.5 make the turned forward's z exactly 0.
    const RazezAraruz::Quaternion edgeOn{0.5f, 0.5f, 0.0f, 0.70710678f};
    for (const Case& c : {Case{RazezAraruz::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, true}, Case{edgeOn, false}})
    {
        SCOPED_TRACE(c.hits);
        auto* rect = static_cast<RazezAraruz::RectTransform*>(ManagedObjectForNative(NewRect("Rect")));
        rect->set_position(RazezAraruz::Vector3{0.0f, 0.0f, 5.0f});
        rect->set_rotation(c.rotation);
        RazezAraruz::Vector3 world{7.0f, 7.0f, 7.0f};
        EXPECT_EQ(RectTransformUtility::ScreenPointToWorldPointOnRectPlane(rect, Vector2{3.0f, 4.0f}, nullptr,
                                                                           world),
                  c.hits);
        EXPECT_NEAR(world.x, c.hits ? 3.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(world.y, c.hits ? 4.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(world.z, c.hits ? 5.0f : 0.0f, 1e-4f);
        Vector2 local{9.0f, 9.0f};
        EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{3.0f, 4.0f}, nullptr,
                                                                           local),
                  c.hits);
        EXPECT_NEAR(local.x, c.hits ? 3.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(local.y, c.hits ? 4.0f : 0.0f, 1e-4f);
    }
}
} // namespace
} // namespace enginetests
