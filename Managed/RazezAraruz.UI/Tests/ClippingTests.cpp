// Rect clipping: the rectangle helpers, nested rect masks, the graphic on a mask's own object, the
// override-sorting canvas between mask and graphic, culling outside the mask, leaving a mask,
// disabling a mask, the registry, and no calls between frames in which nothing moved.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/Clipping.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/CanvasSceneTest.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace uitests
{
namespace
{
using RazezAraruz::Rect;
using RazezAraruz::UI::ClipperRegistry;
using RazezAraruz::UI::Clipping;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::RectMask2D;

// Records the cull changes a graphic announces.
struct CullSink : scripting::Object
{
    SCRIPTING_OBJECT(CullSink, scripting::Object)
    std::int32_t m_Count;
    bool m_Last;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/CullSink.members.inc"
};

// The count shows whether a change was announced once or repeatedly, which the last value alone
// could not. The listener below finds this method by its name and its one parameter, so a rename
// must reach that lookup too.
inline void CullSink::TakeCull(bool cull)
{
    m_Last = cull;
    ++m_Count;
}

// Compares field by field with float tolerance, and without stopping at a mismatch, so a failure
// shows which of the four values differ and carries the case's label.
void ExpectRect(Rect got, Rect expected, const char* what)
{
    EXPECT_FLOAT_EQ(got.m_XMin, expected.m_XMin) << what;
    EXPECT_FLOAT_EQ(got.m_YMin, expected.m_YMin) << what;
    EXPECT_FLOAT_EQ(got.m_Width, expected.m_Width) << what;
    EXPECT_FLOAT_EQ(got.m_Height, expected.m_Height) << what;
}

TEST(ClippingRects, IntersectRectsKeepsTheOverlapAndZeroesDisjointRects)
{
    const struct
    {
        // Rects are x, y, width, height. "Half overlap" has its left edge at max(0, 5) = 5 and its
        // right edge at min(10, 15) = 10, so the width is 5. "Touching edges" starts and ends at x
        // = 10: it keeps its origin and its height of 5 with a width of 0. "Disjoint" would start
        // at 20 and end at 10, and gives the zero rect instead of a negative size.
        Rect a, b, expected;
        const char* what;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, "half overlap"},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, "touching edges"},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}, "disjoint"},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, "inside"},
        {{-5, -5, 10, 10}, {0, -20, 10, 30}, {0, -5, 5, 10}, "negative origin"},
    };
    for (const auto& c : cases)
    {
        ExpectRect(Clipping::IntersectRects(c.a, c.b), c.expected, c.what);
        // Swapping the arguments must change nothing, because the overlap does not depend on which
        // rect comes first.
        ExpectRect(Clipping::IntersectRects(c.b, c.a), c.expected, c.what);
    }
}

class ClippingTest : public CanvasSceneTest
{
protected:
    RectMask2D* NewRectMask(const char* name, RazezAraruz::GameObject* parent, float x, float y, float size)
    {
        return AddScriptTo<RectMask2D>(NewRect(name, parent, x, y, size));
    }
    Image* AddImage(RazezAraruz::GameObject* gameObject)
    {
        // The renderer goes on before the image script; Native and Culled both reach it through
        // the image.
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        return AddScriptTo<Image>(gameObject);
    }
    Image* NewImage(const char* name, RazezAraruz::GameObject* parent, float x, float y, float size)
    {
        return AddImage(NewRect(name, parent, x, y, size));
    }
    // Steps from the managed renderer wrapper to the native object behind it, so the tests read
    // the state the renderer itself holds. The image must already have its renderer, since the
    // result is dereferenced.
    static UI::CanvasRenderer& Native(Image* image)
    {
        return *static_cast<UI::CanvasRenderer*>(NativePtrFromManagedObject(image->get_canvasRenderer()));
    }
    // The clip rectangle (x, y, width, height) the renderer clips with, or none.
    static void ExpectClip(Image* image, Rect expected, const char* what)
    {
        UI::CanvasRenderer& native = Native(image);
        // A fatal failure returns from this helper alone; the test that called it goes on with its
        // next line.
        ASSERT_TRUE(native.GetClipping()) << what;
        const Vector4f& clip = native.GetClipRect();
        ExpectRect(Rect{clip.x, clip.y, clip.z, clip.w}, expected, what);
    }
    static bool Clipped(Image* image) { return Native(image).GetClipping(); }
    static bool Culled(Image* image) { return image->get_canvasRenderer()->get_cull(); }
};

TEST_F(ClippingTest, NestedRectMasksClipTheirGraphicsToTheirIntersection)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* outer = NewRectMask("Outer", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(outer, nullptr);
    // In canvas units the outer mask covers -100 to 100 on both axes, and this one, centred at 100
    // with size 200, covers 0 to 200. Their overlap is 0 to 100, hence the rect {0, 0, 100, 100}
    // expected below.
    RectMask2D* inner = NewRectMask("Inner", outer->get_gameObject(), 100.0f, 100.0f, 200.0f);
    ASSERT_NE(inner, nullptr);
    // Positions are relative to the parent: the centre lies at 100 - 80 = 20, so the image covers
    // -5 to 45 and reaches into the overlap.
    Image* image = NewImage("Image", inner->get_gameObject(), -80.0f, -80.0f, 50.0f);
    Image* outerOnly = NewImage("OuterOnly", outer->get_gameObject(), 0.0f, 0.0f, 50.0f);
    ASSERT_TRUE(image && outerOnly);
    Frame();
    ExpectClip(image, Rect{0, 0, 100, 100}, "the intersection of both masks");
    ExpectClip(outerOnly, Rect{-100, -100, 200, 200}, "the outer mask alone");
    EXPECT_FALSE(Culled(image)) << "it overlaps the clip rectangle";
    EXPECT_FALSE(Culled(outerOnly));

    // With the inner mask off the image belongs to the outer one; back on, to the inner one again.
    inner->set_enabled(false);
    Frame();
    ExpectClip(image, Rect{-100, -100, 200, 200}, "the outer mask while the inner one is off");
    inner->set_enabled(true);
    Frame();
    ExpectClip(image, Rect{0, 0, 100, 100}, "the inner mask enabled again");

    // Masks that no longer overlap give an invalid clip: clipping off, the graphics culled.
    static_cast<RazezAraruz::RectTransform*>(inner->get_transform())
        ->set_anchoredPosition(RazezAraruz::Vector2{400.0f, 400.0f});
    // The inner mask now covers 300 to 500 while the outer one ends at 100, so nothing is left to
    // clip to. The graphic directly under the outer mask must not be affected.
    Frame();
    EXPECT_FALSE(Clipped(image));
    EXPECT_TRUE(Culled(image));
    EXPECT_FALSE(Culled(outerOnly));
}

TEST_F(ClippingTest, AGraphicIsClippedOnlyByTheMasksAboveItsOwnObject)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* outer = NewRectMask("Outer", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(outer, nullptr);
    // An image on the same object as a rect mask: only the outer mask clips it.
    RectMask2D* inner = NewRectMask("Inner", outer->get_gameObject(), 50.0f, 50.0f, 60.0f);
    ASSERT_NE(inner, nullptr);
    // The inner mask covers 20 to 80, so clipping by the mask on its own object would show as {20,
    // 20, 60, 60} in place of the outer rect checked below.
    Image* onMask = AddImage(inner->get_gameObject());
    ASSERT_NE(onMask, nullptr);
    // A rect mask above an override-sorting canvas does not clip what lies inside that canvas.
    RazezAraruz::GameObject* sorted = NewCanvas("Sorted", outer->get_gameObject());
    // The override makes this canvas a boundary: the search for masks above the image must stop
    // here and not reach the outer mask.
    sorted->GetComponent<RazezAraruz::Canvas>()->set_overrideSorting(true);
    Image* inside = NewImage("Inside", sorted, 0.0f, 0.0f, 50.0f);
    ASSERT_NE(inside, nullptr);
    Frame();
    ExpectClip(onMask, Rect{-100, -100, 200, 200}, "the image on the inner mask's object");
    // With no mask in reach the image is neither clipped nor culled, although its hierarchy still
    // runs through the outer mask's object.
    EXPECT_FALSE(Clipped(inside));
    EXPECT_FALSE(Culled(inside));
}

TEST_F(ClippingTest, GraphicsOutsideTheMaskAreCulledAndShownAgainWhenTheyLeaveIt)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* mask = NewRectMask("Mask", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(mask, nullptr);
    // Covers 275 to 325 on x, well past the mask's right edge at 100.
    Image* image = NewImage("Image", mask->get_gameObject(), 300.0f, 0.0f, 50.0f);
    ASSERT_NE(image, nullptr);
    Frame();
    EXPECT_TRUE(Culled(image)) << "entirely outside the mask";
    ExpectClip(image, Rect{-100, -100, 200, 200}, "outside, still given the rectangle");

    // Passing false keeps the local position, so the image still sits at x = 300. It is shown
    // because it has left the mask, not because it moved into view. The two checks that follow run
    // before any frame, so the reparenting itself has to clear the state.
    image->get_transform()->SetParent(canvas->get_transform(), false);
    EXPECT_FALSE(Culled(image)) << "leaving the mask shows it at once";
    EXPECT_FALSE(Clipped(image));
    // The same checks after a frame make sure that the clipping pass does not bring the old cull
    // or rectangle back.
    Frame();
    EXPECT_FALSE(Culled(image));
    EXPECT_FALSE(Clipped(image));

    // Back under the mask and inside it.
    image->get_transform()->SetParent(mask->get_transform(), false);
    static_cast<RazezAraruz::RectTransform*>(image->get_transform())
        ->set_anchoredPosition(RazezAraruz::Vector2{10.0f, 0.0f});
    Frame();
    EXPECT_FALSE(Culled(image));
    ExpectClip(image, Rect{-100, -100, 200, 200}, "back inside");
}

TEST_F(ClippingTest, DisablingARectMaskTurnsClippingOffAtOnceAndLeavesTheRegistry)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* mask = NewRectMask("Mask", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(mask, nullptr);
    Image* first = NewImage("First", mask->get_gameObject(), 0.0f, 0.0f, 50.0f);
    Image* second = NewImage("Second", mask->get_gameObject(), 300.0f, 0.0f, 50.0f);
    ASSERT_TRUE(first && second);
    // Enabling the mask registers it at once; no frame has run yet.
    EXPECT_TRUE(ClipperRegistry::get_instance()->Contains(mask));
    Frame();
    ASSERT_TRUE(Clipped(first) && Clipped(second));
    ASSERT_TRUE(Culled(second));

    // No frame runs between this call and the checks below, so disabling must itself unregister
    // the mask and reset its graphics, including the one it had culled.
    mask->set_enabled(false);
    EXPECT_FALSE(ClipperRegistry::get_instance()->Contains(mask));
    EXPECT_FALSE(Clipped(first));
    EXPECT_FALSE(Clipped(second));
    EXPECT_FALSE(Culled(second)) << "a graphic that leaves its mask is shown";

    mask->set_enabled(true);
    EXPECT_TRUE(ClipperRegistry::get_instance()->Contains(mask));
    // Enabling registers the mask again immediately, but the rectangle and the cull are worked out
    // during the frame, so this has to come before the checks.
    Frame();
    EXPECT_TRUE(Clipped(first));
    EXPECT_TRUE(Culled(second)) << "a graphic attached again is culled on the next frame";
}

TEST_F(ClippingTest, FramesInWhichNothingMovedCallNothingOnTheGraphics)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* mask = NewRectMask("Mask", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(mask, nullptr);
    Image* image = NewImage("Image", mask->get_gameObject(), 0.0f, 0.0f, 50.0f);
    ASSERT_NE(image, nullptr);
    Frame();
    // The second frame lets the state settle, so that the values set by hand below are not
    // overwritten by work left from the setup.
    Frame();
    ASSERT_TRUE(Clipped(image));
    ASSERT_FALSE(Culled(image));

    // State set behind the mask's back stays as it is while nothing moves: no clip rectangle is
    // sent and no cull is computed.
    Native(image).DisableRectClipping();
    // Both values are the opposite of what the mask would give an image lying inside it. Any new
    // clip or cull pass would therefore correct them and show up in the checks.
    Native(image).SetCull(true);
    Frame();
    Frame();
    EXPECT_FALSE(Clipped(image));
    EXPECT_TRUE(Culled(image));

    // A changed rectangle is sent and the cull computed again.
    static_cast<RazezAraruz::RectTransform*>(mask->get_transform())
        ->set_sizeDelta(RazezAraruz::Vector2{300.0f, 300.0f});
    // The mask is now 300 wide about the same centre, so it covers -150 to 150. That change alone
    // must undo both values set by hand.
    Frame();
    ExpectClip(image, Rect{-150, -150, 300, 300}, "the resized mask");
    EXPECT_FALSE(Culled(image));
}
TEST_F(ClippingTest, RaycastsBelowARectMaskMissOutsideItsRectAndAnEmptyChainIsInvalid)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* mask = NewRectMask("Mask", canvas, 0.0f, 0.0f, 100.0f);
    ASSERT_NE(mask, nullptr);
    Image* image = NewImage("Image", mask->get_gameObject(), 0.0f, 0.0f, 300.0f);
    ASSERT_NE(image, nullptr);
    RazezAraruz::Vector2 inside, outside;
    // The mask covers 100 units and the image 300 about the same centre, so a point just outside
    // the mask can still hit the image. A miss there can come from the mask alone.
    PointsAround(mask->get_gameObject(), inside, outside);
    EXPECT_TRUE(image->Raycast(inside, nullptr));
    EXPECT_FALSE(image->Raycast(outside, nullptr)) << "outside the mask, inside the image";
    mask->set_enabled(false);
    EXPECT_TRUE(image->Raycast(outside, nullptr)) << "a disabled mask lets every raycast through";

    // Starts as true so that the call has to write false itself.
    bool valid = true;
    ExpectRect(Clipping::IntersectClipRects(scripting::List<RectMask2D*>::New(), valid), Rect{0, 0, 0, 0},
               "no masks");
    EXPECT_FALSE(valid);
}
TEST_F(ClippingTest, ACullChangeIsAnnouncedAndAShownGraphicRebuildsItsPendingChanges)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    RectMask2D* mask = NewRectMask("Mask", canvas, 0.0f, 0.0f, 200.0f);
    ASSERT_NE(mask, nullptr);
    Image* image = NewImage("Image", mask->get_gameObject(), 300.0f, 0.0f, 50.0f);
    ASSERT_NE(image, nullptr);
    auto* sink = static_cast<CullSink*>(scripting::ObjectNew(CullSink::ManagedClass()));
    // Looks the method up by name and parameter count, then binds it to the sink as a delegate, so
    // the event reaches the sink through the scripting runtime as a managed listener would be
    // reached.
    scripting::MethodRecord* take =
        scripting::ClassGetMethodFromName(CullSink::ManagedClass(), "TakeCull", 1);
    using Listener = RazezAraruz::Events::EngineDelegate<bool>;
    image->get_onCullStateChanged()->AddListener(
        static_cast<Listener*>(scripting::DelegateNew(Listener::ManagedClass(), sink, take, nullptr)));
    Frame();
    ASSERT_TRUE(Culled(image));
    // Exactly one announcement for the change from shown to culled.
    EXPECT_EQ(sink->m_Count, 1);
    EXPECT_TRUE(sink->m_Last);

    // A change while culled waits; shown again, the graphic is rebuilt with it.
    const std::int32_t rebuilds = image->m_Rebuilds;
    image->set_color(RazezAraruz::Color{0.0f, 0.0f, 1.0f, 1.0f});
    Frame();
    EXPECT_EQ(image->m_Rebuilds, rebuilds) << "a culled graphic is not rebuilt";
    static_cast<RazezAraruz::RectTransform*>(image->get_transform())
        ->set_anchoredPosition(RazezAraruz::Vector2{0.0f, 0.0f});
    Frame();
    EXPECT_FALSE(Culled(image));
    // Two in total: the frame that ran while the image stayed culled announced nothing.
    EXPECT_EQ(sink->m_Count, 2);
    EXPECT_FALSE(sink->m_Last);
    EXPECT_GT(image->m_Rebuilds, rebuilds);
    // Reads the mesh that was handed to the renderer, which proves that the waiting colour arrived
    // there. A blue of 1.0 becomes 255 and a red of 0.0 becomes 0.
    const std::vector<RazezAraruz::Color32> colors = ReadRenderedMesh(image).colors;
    ASSERT_FALSE(colors.empty());
    EXPECT_EQ(colors[0].b, 255);
    EXPECT_EQ(colors[0].r, 0);
}
} // namespace
} // namespace uitests

namespace uitests
{
namespace
{
// The member table is read three times with different macros set: inside the struct to declare,
// here to define, and in the registration below to register. A new member therefore belongs in the
// table.
#define SCRIPTING_MEMBERS_DEFINE CullSink
#include "Managed/RazezAraruz.UI/Tests/CullSink.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(uitests::CullSink, "UIFixture", "CullSink", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/CullSink.members.inc"
}
