// RazezAraruz.RectTransformUtility through its managed members: snapping on a pixel-perfect canvas
// reaches the canvas code, a null or destroyed argument reaches it as null (no snapping, a false point
// test) without raising.

#include <gtest/gtest.h>

#include <functional>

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
} // namespace
} // namespace enginetests
