// The canvas scaler: the factors for a screen against the reference resolution in each match mode,
// a target display's size, the physical size, world space and the constant factor, what disabling
// restores, the setters' limits, and a screen without pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "Managed/RazezAraruz.UI/Tests/LayoutTestSupport.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
using RazezAraruz::Canvas;
using RazezAraruz::Display;
using RazezAraruz::Vector2;
using RazezAraruz::UI::CanvasScaleMode;
using RazezAraruz::UI::CanvasScaler;
using RazezAraruz::UI::PhysicalUnit;
using RazezAraruz::UI::ScreenMatchMode;

// The size the second display reports, read by the display query below.
int g_SecondDisplay = 0;
std::int32_t g_SecondWidth = 0;
std::int32_t g_SecondHeight = 0;

bool SecondDisplaySize(void* display, bool, std::int32_t& width, std::int32_t& height)
{
    if (display != &g_SecondDisplay)
        return false;
    width = g_SecondWidth;
    height = g_SecondHeight;
    return true;
}

class CanvasScalerTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_OwnsScreen = CreateHostScreen(800, 600);
        ASSERT_TRUE(m_OwnsScreen);
    }
    void TearDown() override
    {
        GetHostDevice().SetScreenDpi(kDefaultScreenDpi);
        SetHostDisplaySizeQuery(nullptr);
        if (m_DisplaysChanged)
            Display::RecreateDisplayList(scripting::ArrayNew(scripting::IntPtrClass(), 1, nullptr));
        if (m_OwnsScreen)
            DestroyHostScreen();
        LayoutTest::TearDown();
    }
    static void ResizeScreen(int width, int height)
    {
        HostScreen& screen = GetHostScreen();
        ASSERT_TRUE(screen.RequestResolution(width, height)) << width << " x " << height;
        screen.ApplyPendingResolution();
    }
    // A root overlay canvas with a scaler on the same object.
    CanvasScaler* NewScaler(Canvas*& canvas)
    {
        RazezAraruz::RectTransform* rect = NewRect("Canvas", nullptr, 800, 600);
        canvas = rect->get_gameObject()->AddComponent<Canvas>();
        if (canvas == nullptr)
        {
            ADD_FAILURE() << "no canvas";
            return nullptr;
        }
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        return Add<CanvasScaler>(rect);
    }
    // A second display of the given rendering size, listed after the placeholder.
    void AddSecondDisplay(std::int32_t width, std::int32_t height)
    {
        g_SecondWidth = width;
        g_SecondHeight = height;
        SetHostDisplaySizeQuery(&SecondDisplaySize);
        scripting::Array* handles = scripting::ArrayNew(scripting::IntPtrClass(), 2, nullptr);
        scripting::ArrayData<scripting::IntPtr>(handles)[1].m_Value = &g_SecondDisplay;
        Display::RecreateDisplayList(handles);
        m_DisplaysChanged = true;
    }

    bool m_OwnsScreen = false;
    bool m_DisplaysChanged = false;
};

TEST_F(CanvasScalerTest, TheScreenAgainstTheReferenceGivesTheFactorOfEachMatchMode)
{
    struct Case
    {
        int width, height;
        ScreenMatchMode mode;
        float weight;
        float factor;
    };
    const Case cases[] = {
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 0.0f, 2.0f},
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 0.37f, 2.0f},
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 1.0f, 2.0f},
        {1600, 300, ScreenMatchMode::BlendWidthHeight, 0.5f, 1.0f}, // the geometric mean
        {1600, 300, ScreenMatchMode::BlendWidthHeight, 0.0f, 2.0f}, // the width alone
        {1600, 300, ScreenMatchMode::BlendWidthHeight, 1.0f, 0.5f}, // the height alone
        {1600, 300, ScreenMatchMode::BlendWidthHeight, 4.0f, 0.5f}, // the weight is clamped
        {1600, 300, ScreenMatchMode::BlendWidthHeight, -1.0f, 2.0f},
        {1600, 300, ScreenMatchMode::ExpandCanvas, 0.5f, 0.5f},
        {1600, 300, ScreenMatchMode::ShrinkCanvas, 0.5f, 2.0f},
        {400, 1200, ScreenMatchMode::BlendWidthHeight, 0.25f, std::pow(2.0f, -0.5f)}, // lerp(-1, 1, 0.25)
    };
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleMode(CanvasScaleMode::ScaleWithScreen);
    scaler->set_referencePixelsPerUnit(64);
    for (const Case& c : cases)
    {
        ResizeScreen(c.width, c.height);
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.weight);
        RunFrame(); // the scaler's Update
        EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), c.factor)
            << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode) << " weight " << c.weight;
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 64.0f);
    }
}

TEST_F(CanvasScalerTest, ATargetDisplayGivesItsSizeAndADisplayWithoutPixelsPushesNothing)
{
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleMode(CanvasScaleMode::ScaleWithScreen);
    auto* native = static_cast<UI::Canvas*>(NativePtrFromManagedObject(canvas));
    ASSERT_NE(native, nullptr);
    native->SetTargetDisplay(1);

    // Display 1 is not connected: the screen (800 x 600) is used.
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    AddSecondDisplay(2400, 1800);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 3.0f);
    for (const auto& size : {std::pair<std::int32_t, std::int32_t>{0, 900}, {1200, 0}, {0, 0}, {-4, 900}})
    {
        g_SecondWidth = size.first;
        g_SecondHeight = size.second;
        scaler->Update();
        EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 3.0f) << size.first << " x " << size.second;
    }
    // Display 0 always uses the screen.
    native->SetTargetDisplay(0);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    float factor = -1.0f;
    EXPECT_FALSE(CanvasScaler::ScreenMatchFactor(Vector2{0, 600}, Vector2{800, 600},
                                                 ScreenMatchMode::ExpandCanvas, 0, factor));
    EXPECT_EQ(factor, -1.0f);
}

TEST_F(CanvasScalerTest, ThePhysicalSizeFollowsTheScreenDpiAndTheUnit)
{
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleMode(CanvasScaleMode::FixedPhysicalSize);
    GetHostDevice().SetScreenDpi(326.0f);
    struct Case
    {
        PhysicalUnit unit;
        float dotsPerUnit;
    };
    const Case cases[] = {
        {PhysicalUnit::Points, 72.0f},      {PhysicalUnit::Centimeters, 2.54f},
        {PhysicalUnit::Millimeters, 25.4f}, {PhysicalUnit::Inches, 1.0f},
        {PhysicalUnit::Picas, 6.0f},        {static_cast<PhysicalUnit>(9), 1.0f},
        {PhysicalUnit::Points, 72.0f},
    };
    for (const Case& c : cases)
    {
        scaler->set_physicalUnit(c.unit);
        scaler->Update();
        EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 326.0f / c.dotsPerUnit) << static_cast<int>(c.unit);
        EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f * c.dotsPerUnit / 96.0f)
            << static_cast<int>(c.unit);
        EXPECT_EQ(CanvasScaler::DotsPerUnit(c.unit), c.dotsPerUnit);
    }
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 75.0f);
    scaler->set_defaultSpriteDpi(144);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
}

TEST_F(CanvasScalerTest, AConstantFactorWorldSpaceAndDisablingEachSetTheCanvas)
{
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleFactor(2.5f);
    scaler->set_referencePixelsPerUnit(50);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.5f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);

    canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
    scaler->set_dynamicPixelsPerUnit(3);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 3.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);

    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
    // Enabling applies the rule at once.
    canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
    scaler->set_enabled(true);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.5f);
}

TEST_F(CanvasScalerTest, AValueIsWrittenToTheCanvasOnlyWhenItChanges)
{
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleFactor(2);
    scaler->Update();
    // Set behind the scaler's back: an unchanged rule does not write it again.
    canvas->set_scaleFactor(5);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 5.0f);
    EXPECT_EQ(scaler->m_PrevScaleFactor, 2.0f);
    scaler->PushScaleFactor(2);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 5.0f);
    scaler->PushScaleFactor(4);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 4.0f);
}

TEST_F(CanvasScalerTest, NoCanvasOrANestedCanvasLeavesEverythingAlone)
{
    RazezAraruz::RectTransform* loose = NewRect("Loose");
    CanvasScaler* alone = Add<CanvasScaler>(loose);
    ASSERT_NE(alone, nullptr);
    alone->set_scaleFactor(3);
    alone->Update();
    alone->set_enabled(false);

    Canvas* root = nullptr;
    NewScaler(root);
    RazezAraruz::RectTransform* inner =
        NewRect("Inner", static_cast<RazezAraruz::RectTransform*>(root->get_transform()));
    Canvas* nested = inner->get_gameObject()->AddComponent<Canvas>();
    ASSERT_NE(nested, nullptr);
    CanvasScaler* scaler = Add<CanvasScaler>(inner);
    ASSERT_NE(scaler, nullptr);
    scaler->set_scaleFactor(3);
    scaler->Update();
    EXPECT_FLOAT_EQ(root->get_scaleFactor(), 1.0f);
    EXPECT_FALSE(nested->get_isRootCanvas());
}

TEST_F(CanvasScalerTest, SettersKeepTheirLimitsAndDefaultsAreTheDocumentedOnes)
{
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = NewScaler(canvas);
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->get_scaleMode(), CanvasScaleMode::FixedPixelSize);
    EXPECT_EQ(scaler->get_referencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(scaler->get_scaleFactor(), 1.0f);
    EXPECT_EQ(scaler->get_screenMatchMode(), ScreenMatchMode::BlendWidthHeight);
    EXPECT_EQ(scaler->get_matchWidthOrHeight(), 0.0f);
    EXPECT_EQ(scaler->get_physicalUnit(), PhysicalUnit::Points);
    EXPECT_EQ(scaler->get_fallbackScreenDpi(), 96.0f);
    EXPECT_EQ(scaler->get_defaultSpriteDpi(), 96.0f);
    EXPECT_EQ(scaler->get_dynamicPixelsPerUnit(), 1.0f);

    scaler->set_scaleFactor(0);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_scaleFactor(-3);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_defaultSpriteDpi(0.5f);
    EXPECT_EQ(scaler->get_defaultSpriteDpi(), 1.0f);
    scaler->set_referenceResolution(Vector2{0, -0.000001f});
    EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(scaler->get_referenceResolution().y, -0.00001f);
    scaler->set_fallbackScreenDpi(0); // stored as given
    EXPECT_EQ(scaler->get_fallbackScreenDpi(), 0.0f);
}
// One run through the scaler's modes and a second display, so the first-use state of the display
// list and its calls exists before the first test.
class CanvasScalerWarmUp : public WarmUpRun<CanvasScalerTest>
{
protected:
    void Exercise() override
    {
        Canvas* canvas = nullptr;
        CanvasScaler* scaler = NewScaler(canvas);
        if (scaler == nullptr)
            return;
        auto* native = static_cast<UI::Canvas*>(NativePtrFromManagedObject(canvas));
        scaler->set_scaleMode(CanvasScaleMode::ScaleWithScreen);
        AddSecondDisplay(1600, 1200);
        native->SetTargetDisplay(1);
        scaler->Update();
        native->SetTargetDisplay(0);
        scaler->Update();
        scaler->set_scaleMode(CanvasScaleMode::FixedPhysicalSize);
        scaler->Update();
        scaler->set_enabled(false);
    }
};

void RunCanvasScalerWarmUp()
{
    CanvasScalerWarmUp warm;
    warm.Run();
}
const bool g_CanvasScalerWarmUpAdded = enginetests::AddTestWarmUp(&RunCanvasScalerWarmUp);
} // namespace
} // namespace uitests
