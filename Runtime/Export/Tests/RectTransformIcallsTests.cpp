// RazezAraruz.RectTransform through its managed members on engine rect transforms: the values cross
// unchanged, the anchors, size delta and pivot read as stored while the rect and the anchored position
// bring the transform up to date first, and the forced update reaches every changed rect transform.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Rect;
using RazezAraruz::Vector2;
using ManagedRect = RazezAraruz::RectTransform;

// Steps through the float's bit pattern: adding one to the integer gives the next float further
// from zero, so a positive value grows by that many units in the last place. For 0.5f a unit is
// 2^-24, so NextUp(0.5f, 10) is about 0.5000006.
float NextUp(float value, int units)
{
    std::uint32_t bits;
    // Copied rather than read through a cast pointer, because accessing a float as an integer that
    // way is undefined behaviour.
    std::memcpy(&bits, &value, sizeof(bits));
    bits += static_cast<std::uint32_t>(units);
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

// Pairs each native rect transform with its managed wrapper, so a test can write through one side
// and read the result on the other.
class RectTransformIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    // A new game object whose transform is a rect transform, under parent when given.
    UI::RectTransform* NewRect(const char* name, UI::RectTransform* parent)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added =
            AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
        // An ASSERT cannot stand here because it returns no value and this function must return
        // one. A failure is therefore recorded, execution goes on, and the null check below guards
        // the parenting.
        EXPECT_NE(added, nullptr) << error.c_str();
        auto* rect = static_cast<UI::RectTransform*>(added);
        if (rect != nullptr && parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*rect, parent, TransformSetParentMode::kLocalPositionStays));
        }
        // Null when the component could not be added; a failed parenting still returns the rect.
        return rect;
    }
    // A screen-sized root with its pivot in the lower-left corner.
    UI::RectTransform* NewScreen()
    {
        UI::RectTransform* screen = NewRect("screen", nullptr);
        UI::RectTransformSetPivot(*screen, Vector2f(0, 0));
        // The numbers expected by the tests derive from this size: anchors from 0.25 to 0.75 span
        // 400 units, and the centre lies at (400, 300) from the lower-left pivot.
        UI::RectTransformSetVector2B(*screen, Vector2f(800, 600));
        return screen;
    }
    // The cast does not check the managed class; the first test below establishes that it is the
    // right one.
    static ManagedRect* Wrap(UI::RectTransform* rect)
    {
        return static_cast<ManagedRect*>(ManagedObjectForNative(rect));
    }
};

TEST_F(RectTransformIcalls, TheWrapperIsTheManagedRectTransform)
{
    UI::RectTransform* rect = NewRect("item", nullptr);
    ASSERT_NE(rect, nullptr);
    ManagedRect* wrapper = Wrap(rect);
    ASSERT_NE(wrapper, nullptr);
    // Compares for the exact class, so a wrapper made for a base class such as Transform would
    // fail here.
    EXPECT_EQ(scripting::ObjectGetClass(wrapper), ManagedRect::ManagedClass());
}

TEST_F(RectTransformIcalls, SettersStoreAndGettersGiveTheNativeNumbers)
{
    UI::RectTransform* screen = NewScreen();
    UI::RectTransform* item = NewRect("item", screen);
    ManagedRect* wrapper = Wrap(item);
    ASSERT_NE(wrapper, nullptr);

    // In each pair x and y differ, so swapped components would show, and the values are exact in
    // binary, so plain equality is enough.
    wrapper->set_anchorMin(Vector2{0.25f, 0.0f});
    wrapper->set_anchorMax(Vector2{0.75f, 1.0f});
    wrapper->set_sizeDelta(Vector2{-20.0f, 40.0f});
    wrapper->set_pivot(Vector2{0.0f, 1.0f});
    wrapper->set_anchoredPosition(Vector2{5.0f, -7.5f});

    // The native side is read before any managed getter runs, which shows that the setters alone
    // stored the values.
    EXPECT_EQ(item->GetAnchorMin(), Vector2f(0.25f, 0.0f));
    EXPECT_EQ(item->GetAnchorMax(), Vector2f(0.75f, 1.0f));
    EXPECT_EQ(item->GetSizeDelta(), Vector2f(-20.0f, 40.0f));
    EXPECT_EQ(item->GetPivot(), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(item->GetAnchoredPositionRaw(), Vector2f(5.0f, -7.5f));

    const Vector2 anchorMin = wrapper->get_anchorMin();
    const Vector2 anchorMax = wrapper->get_anchorMax();
    const Vector2 sizeDelta = wrapper->get_sizeDelta();
    const Vector2 pivot = wrapper->get_pivot();
    const Vector2 anchored = wrapper->get_anchoredPosition();
    EXPECT_EQ(Vector2f(anchorMin.x, anchorMin.y), item->GetAnchorMin());
    EXPECT_EQ(Vector2f(anchorMax.x, anchorMax.y), item->GetAnchorMax());
    EXPECT_EQ(Vector2f(sizeDelta.x, sizeDelta.y), item->GetSizeDelta());
    EXPECT_EQ(Vector2f(pivot.x, pivot.y), item->GetPivot());
    // Compared with the updating native getter rather than the raw one, since the managed getter
    // also brings the transform up to date first.
    EXPECT_EQ(Vector2f(anchored.x, anchored.y), UI::RectTransformGetAnchoredPosition(*item));

    // Anchors span 400 of 800 and 600 of 600; the size delta adds -20 and 40.
    const Rect r = wrapper->get_rect();
    const UI::RectTransformRect native = UI::RectTransformGetRect(*item);
    EXPECT_EQ(r.m_Width, 380.0f);
    EXPECT_EQ(r.m_Height, 640.0f);
    EXPECT_EQ(r.m_XMin, native.x);
    EXPECT_EQ(r.m_YMin, native.y);
    EXPECT_EQ(r.m_Width, native.width);
    EXPECT_EQ(r.m_Height, native.height);
    // The rect is measured from the pivot, so its minimum is minus pivot times size: x is 0 * 380
    // = 0 and y is -1 * 640 = -640.
    EXPECT_EQ(r.m_XMin, 0.0f) << "pivot at the left edge";
    EXPECT_EQ(r.m_YMin, -640.0f) << "pivot at the top edge";
}

TEST_F(RectTransformIcalls, AnAnchorWithinTenUnitsInTheLastPlaceChangesNothing)
{
    UI::RectTransform* screen = NewScreen();
    UI::RectTransform* item = NewRect("item", screen);
    ManagedRect* wrapper = Wrap(item);
    wrapper->set_anchorMin(Vector2{0.5f, 0.25f});
    (void)UI::RectTransformGetRect(*item);
    // The rect read above has cleared the dirty flag. Without a clean start, the check after the
    // next write could not tell whether that write had set it.
    ASSERT_FALSE(item->IsRectDirty());

    // Ten units is the largest difference still treated as equal and eleven, tried below, is the
    // first that counts as a change.
    wrapper->set_anchorMin(Vector2{NextUp(0.5f, 10), NextUp(0.25f, 3)});
    EXPECT_EQ(item->GetAnchorMin(), Vector2f(0.5f, 0.25f)) << "within the tolerance: not stored";
    EXPECT_FALSE(item->IsRectDirty()) << "and no update";

    // The y value is the stored one, so a single component beyond the tolerance is enough for the
    // write to go through.
    wrapper->set_anchorMin(Vector2{NextUp(0.5f, 11), 0.25f});
    EXPECT_EQ(item->GetAnchorMin().x, NextUp(0.5f, 11)) << "beyond it: stored";
}

TEST_F(RectTransformIcalls, StoredValuesReadDirectlyWhileTheRectAndPositionCatchUp)
{
    UI::RectTransform* screen = NewScreen();
    UI::RectTransform* item = NewRect("item", screen);
    ManagedRect* wrapper = Wrap(item);
    // With both anchors, the item's pivot and the parent's pivot at lower-left corners, the
    // anchored position equals the local position. The move to (30, 45) below must therefore read
    // back as exactly those numbers.
    wrapper->set_anchorMin(Vector2{0.0f, 0.0f});
    wrapper->set_anchorMax(Vector2{0.0f, 0.0f});
    wrapper->set_pivot(Vector2{0.0f, 0.0f});
    wrapper->set_sizeDelta(Vector2{100.0f, 50.0f});
    wrapper->set_anchoredPosition(Vector2{10.0f, 20.0f});

    // Moved as a plain transform: the rect transform hears of it on its next update.
    item->SetLocalPosition(Vector3f(30.0f, 45.0f, 0.0f));
    const Vector2 anchorMin = wrapper->get_anchorMin();
    EXPECT_EQ(anchorMin.x, 0.0f);
    // The raw getter shows the stored value without applying the pending move, so it still holds
    // the old position.
    EXPECT_EQ(item->GetAnchoredPositionRaw(), Vector2f(10.0f, 20.0f))
        << "reading the anchors applied nothing";

    // This getter applies the pending move before it reads, so the position now follows the
    // transform.
    const Vector2 anchored = wrapper->get_anchoredPosition();
    EXPECT_EQ(anchored.x, 30.0f);
    EXPECT_EQ(anchored.y, 45.0f);
    const Rect r = wrapper->get_rect();
    // The anchors coincide and span nothing, so the size is the size delta alone; the move leaves
    // it as it was.
    EXPECT_EQ(r.m_Width, 100.0f);
    EXPECT_EQ(r.m_Height, 50.0f);
}

TEST_F(RectTransformIcalls, TheForcedUpdateBringsEveryChangedRectTransformUpToDate)
{
    UI::RectTransform* screen = NewScreen();
    UI::RectTransform* moved = NewRect("moved", screen);
    UI::RectTransform* other = NewRect("other", screen);
    UI::RectTransformSetVector2C(*moved, Vector2f(0.0f, 0.0f));
    (void)UI::RectTransformGetRect(*moved);

    moved->SetLocalPosition(Vector3f(-360.0f, -260.0f, 0.0f));
    // Confirms that the move is still pending, so the change seen below can be put down to the
    // forced update.
    ASSERT_EQ(moved->GetAnchoredPositionRaw(), Vector2f(0.0f, 0.0f));
    // Asked of another rect transform.
    Wrap(other)->ForceUpdateRectTransforms();
    // Read raw on purpose, as the updating getter would apply the move itself. The anchors sit at
    // (400, 300) from the parent's pivot: -360 - 400 = -760 and -260 - 300 = -560.
    EXPECT_EQ(moved->GetAnchoredPositionRaw(), Vector2f(-760.0f, -560.0f))
        << "the local position relative to the centred anchors of an 800 by 600 parent";
}

TEST_F(RectTransformIcalls, ADestroyedOrUnboundReceiverRaisesNullReference)
{
    // A managed object created directly, with no native rect transform attached to it.
    auto* unbound = static_cast<ManagedRect*>(scripting::ObjectNew(ManagedRect::ManagedClass()));
    // Wrapping the calls as functions lets getters, a setter and a method share one check; the
    // values returned by the getters are dropped.
    for (const auto& call :
         std::initializer_list<std::function<void()>>{
             [&] { unbound->get_rect(); },
             [&] { unbound->get_anchorMin(); },
             [&] {
                 unbound->set_sizeDelta(Vector2{1.0f, 1.0f});
             },
             [&] { unbound->get_anchoredPosition(); },
             [&] { unbound->ForceUpdateRectTransforms(); },
         })
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
