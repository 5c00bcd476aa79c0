/*
 * Checks the binding that lets animation curves drive single floats of a RectTransform by name,
 * such as "m_Pivot.x". The fixture brings up the object tables, classes and messages with a
 * recording animation module in place, so that class start-up creates the binding and registers
 * it. Tests resolve a name, bind it to a target and then read and write through the bound curve,
 * comparing the rect's fields with worked values. The animation module, the installed services,
 * the message numbers and gReapplied are shared by the whole process, so the order of set-up and
 * tear-down matters.
 */
#include "Runtime/Misc/RectTransformPropertyBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/RectTransformServices.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/LogCapture.h"

using UI::RectTransform;

namespace
{
// Stands in for the animation module: records what is registered with it.
class RecordingAnimation : public IAnimation
{
public:
    struct Call
    {
        const RuntimeTypeRecord* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    // Keeps the raw pointers without owning them. A recorded binding may be destroyed later, so
    // old entries are good only for comparing.
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t kind,
                                  IAnimationBinding* binding) override
    {
        calls.push_back({type, kind, binding});
    }
    std::vector<Call> calls;
};

// The service hook is a plain function pointer, so its record has to be a global. It holds one
// instance id per call, in call order.
std::vector<int32_t> gReapplied;
void RecordReapply(RectTransform& rect)
{
    gReapplied.push_back(rect.GetInstanceID());
}

class RectTransformPropertyBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the type initialisers run, because no binding is made when there is
        // no animation module.
        SetIAnimation(&animation);
        // The tables come first, then the classes from base to derived.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterRectTransformEngineClass("Core"));
        InitializeAllRuntimeTypes();
        messages.assign(std::begin(list), std::end(list));
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        CallRuntimeTypeInitializers();
        GetMessageHandler().Resolve();
        // The managed driven-property call is recorded instead.
        recording.sendReapplyDrivenProperties = &RecordReapply;
        // Replaces the services that the class start-up has just installed. Done any earlier, the
        // start-up would put its own back over these.
        UI::InstallRectTransformEngineServices(&recording);
        binding = GetRectTransformPropertyBinding();
        ASSERT_NE(binding, nullptr);
    }
    void TearDown() override
    {
        // Detaches the recording services, which are a member of this fixture, before the objects
        // are taken down.
        UI::InstallRectTransformEngineServices(nullptr);
        // Goes backwards, so children made after their parents are deleted first. Ids are looked
        // up again, so an object that is already gone is skipped.
        for (size_t i = objects.size(); i-- > 0;)
        {
            GameObject* go = static_cast<GameObject*>(InstanceIDMapFind(objects[i]));
            if (go == nullptr)
                continue;
            while (go->GetComponentCount() != 0)
            {
                // The pointer is taken before the removal, since the list entry is gone
                // afterwards. Removing first also means the game object never lists a deleted
                // component.
                Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
                GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
                if (last != nullptr)
                    DeleteObjectInternal(last);
            }
            DeleteObjectInternal(go);
        }
        // Runs once the objects are gone, while the animation module is still set.
        CallRuntimeTypeCleanups();
        EXPECT_EQ(GetRectTransformPropertyBinding(), nullptr) << "the class clean-up destroys the binding";
        SetIAnimation(nullptr);
        CleanupMessageHandler(GetMessageHandler());
        // The identifiers outlive the fixture, so their numbers are cleared for the next test's
        // set-up.
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
        // Checked while the tables still exist; an object missed by the loop above shows up here.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty vector frees the storage too, which clear() would not have to do.
        std::vector<int32_t>().swap(gReapplied);
    }

    // Makes an active game object with one T on it, T being Transform or a class derived from it.
    // Only the game object's id is tracked; TearDown finds the component through it.
    template <class T>
    T* Node(const char* name, Transform* parent)
    {
        GameObject* go = static_cast<GameObject*>(
            ProduceObjectFromType(Object::GetClassRuntimeType(), GameObject::GetClassRuntimeType(), 0,
                                  kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        objects.push_back(go->GetInstanceID());
        GameObjectSetActive(*go, 1);
        T* t = static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(),
                                                     0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        if (parent != nullptr)
        {
            // The local position is kept as it is, not recalculated to hold the world pose.
            EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
        }
        return t;
    }
    // A (0, 0, 800, 600) screen with a default child below it.
    RectTransform* ChildOfScreen()
    {
        RectTransform* screen = Node<RectTransform>("Screen", nullptr);
        // With the pivot in its lower left corner the screen runs from (0, 0) to (800, 600). A
        // child anchored at the centre therefore sits at local (400, 300), the base for the
        // numbers in the tests.
        UI::RectTransformSetPivot(*screen, Vector2f(0, 0));
        UI::RectTransformSetVector2B(*screen, Vector2f(800, 600));
        RectTransform* child = Node<RectTransform>("Child", screen);
        // Called for its effect, not its result: the child is laid out before a test moves it.
        UI::RectTransformGetRect(*child);
        return child;
    }
    // The bound property of the name on the target; index -1 when it does not bind.
    BoundCurve Bind(Component& target, const char* name)
    {
        BoundCurve bound;
        bound.targetObject = &target;
        GenericBinding resolved;
        // An unknown name returns the curve unbound, and the caller's check of the index reports
        // it.
        if (!binding->ResolveAttribute(name, false, resolved))
            return bound;
        EXPECT_EQ(resolved.isDiscreteCurve, 0) << name;
        EXPECT_EQ(binding->BindAttribute(target, resolved, bound), &kAnimationFloatType) << name;
        return bound;
    }

    // Registered by pointer in SetUp, so it has to live as long as the fixture.
    RecordingAnimation animation;
    UI::RectTransformEngineServices recording;
    RectTransformPropertyBinding* binding = nullptr;
    // The accessors return const references, while the handler and TearDown need pointers they can
    // write the number through.
    MessageIdentifier* list[5] = {
        &kDidAddComponent, &kDidRemoveComponent,
        const_cast<MessageIdentifier*>(&GetOnTransformParentChangedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformRemovedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformDimensionsChangeMessage())};
    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    std::vector<int32_t> objects;
};
} // namespace

TEST_F(RectTransformPropertyBindingTest, TheClassStartUpRegistersTheBindingForRectTransforms)
{
    // Exactly one registration came from the fixture's own start-up.
    ASSERT_EQ(animation.calls.size(), 1u);
    EXPECT_EQ(animation.calls[0].type, RectTransform::GetClassRuntimeType());
    EXPECT_EQ(animation.calls[0].kind, kRectTransformBindingKind);
    EXPECT_EQ(animation.calls[0].binding, binding);
    ASSERT_NE(binding->GetInner(), nullptr);
    EXPECT_EQ(binding->GetInner()->GetCount(), kRectTransformBoundPropertyCount);

    // Restarting the seams makes a new binding; without an animation module none is made.
    RemoveRectTransformEngineSeams();
    EXPECT_EQ(GetRectTransformPropertyBinding(), nullptr);
    SetIAnimation(nullptr);
    // The seams go in without an animation module: no binding appears and the call count stays at
    // 1.
    InstallRectTransformEngineSeams();
    EXPECT_EQ(GetRectTransformPropertyBinding(), nullptr);
    EXPECT_EQ(animation.calls.size(), 1u);
    // The seams are taken out again, so that the next installation starts from nothing.
    RemoveRectTransformEngineSeams();
    SetIAnimation(&animation);
    InstallRectTransformEngineSeams();
    ASSERT_NE(GetRectTransformPropertyBinding(), nullptr);
    EXPECT_EQ(animation.calls.size(), 2u);
    // A second creation returns false and does not register again, so the count stays at 2.
    EXPECT_FALSE(CreateRectTransformPropertyBinding()) << "one binding per process";
    EXPECT_EQ(animation.calls.size(), 2u);
    // The binding from SetUp was destroyed with the first removal, so the member must be pointed
    // at the new one.
    binding = GetRectTransformPropertyBinding();
    // Installing the seams also replaced the recording services, so they are put back.
    UI::InstallRectTransformEngineServices(&recording);
}

TEST_F(RectTransformPropertyBindingTest, EachPropertyReadsAndWritesThroughTheRectSetters)
{
    struct Case
    {
        const char* name;
        // Also shows that the name reaches the right field, since it is read before anything is
        // written.
        float before; // the default child under the screen
        float written;
        Vector2f anchoredPosition, anchorMin, anchorMax, sizeDelta, pivot; // after the write
        Vector3f localPosition;
    };
    const Vector2f half(0.5f, 0.5f);
    const Vector2f size(100, 100);
    const Vector2f zero(0, 0);
    // The local position is the anchor point, taken between min and max at the pivot's fraction,
    // plus the anchored position. With m_AnchorMin.x at 0 and the maximum at 0.5, a pivot of 0.5
    // gives 0.25, and 0.25 x 800 = 200. With m_AnchorMax.y at 1 it is 0.75 x 600 = 450. Where both
    // anchors are 0.5, the pivot has no effect on the position.
    const Case cases[] = {
        {"m_AnchoredPosition.x", 0, 10, Vector2f(10, 0), half, half, size, half, Vector3f(410, 300, 0)},
        {"m_AnchoredPosition.y", 0, -20, Vector2f(0, -20), half, half, size, half, Vector3f(400, 280, 0)},
        {"m_AnchorMin.x", 0.5f, 0, zero, Vector2f(0, 0.5f), half, size, half, Vector3f(200, 300, 0)},
        {"m_AnchorMin.y", 0.5f, 0, zero, Vector2f(0.5f, 0), half, size, half, Vector3f(400, 150, 0)},
        {"m_AnchorMax.x", 0.5f, 1, zero, half, Vector2f(1, 0.5f), size, half, Vector3f(600, 300, 0)},
        {"m_AnchorMax.y", 0.5f, 1, zero, half, Vector2f(0.5f, 1), size, half, Vector3f(400, 450, 0)},
        {"m_SizeDelta.x", 100, 40, zero, half, half, Vector2f(40, 100), half, Vector3f(400, 300, 0)},
        {"m_SizeDelta.y", 100, 40, zero, half, half, Vector2f(100, 40), half, Vector3f(400, 300, 0)},
        {"m_Pivot.x", 0.5f, 0, zero, half, half, size, Vector2f(0, 0.5f), Vector3f(400, 300, 0)},
        {"m_Pivot.y", 0.5f, 1, zero, half, half, size, Vector2f(0.5f, 1), Vector3f(400, 300, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new screen and child for each case, so one write does not affect the next.
        RectTransform* child = ChildOfScreen();
        const BoundCurve bound = Bind(*child, c.name);
        // Index 0 belongs to the depth property, which has its own test, so these names start at
        // 1.
        ASSERT_GE(bound.bindingIndex, 1);
        EXPECT_EQ(binding->GetValue(bound), c.before);
        // Building the hierarchy may already have recorded calls; only those caused by the write
        // count.
        gReapplied.clear();
        binding->SetValue(bound, c.written);
        EXPECT_EQ(binding->GetValue(bound), c.written);
        EXPECT_EQ(child->GetAnchoredPositionRaw(), c.anchoredPosition);
        EXPECT_EQ(child->GetAnchorMin(), c.anchorMin);
        EXPECT_EQ(child->GetAnchorMax(), c.anchorMax);
        EXPECT_EQ(child->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(child->GetPivot(), c.pivot);
        EXPECT_EQ(child->GetLocalPosition(), c.localPosition);
        EXPECT_FALSE(gReapplied.empty());
        // Only the last entry is compared, so the number of calls is left open.
        EXPECT_EQ(gReapplied.back(), child->GetInstanceID());
    }
}

TEST_F(RectTransformPropertyBindingTest, TheAnchoredPositionIsReadAfterPendingMoves)
{
    RectTransform* child = ChildOfScreen();
    // Moves the child by (10, 30) from (400, 300). The anchored position is not updated by hand,
    // so the read below has to take in the move itself.
    child->SetLocalPosition(Vector3f(410, 330, 0));
    const BoundCurve x = Bind(*child, "m_AnchoredPosition.x");
    const BoundCurve y = Bind(*child, "m_AnchoredPosition.y");
    EXPECT_EQ(binding->GetValue(x), 10.0f);
    // Writing one component keeps the other one where the move put it.
    child->SetLocalPosition(Vector3f(400, 350, 0));
    // The move to (400, 350) stands for an anchored position of (0, 50). Writing x must first take
    // that in, which gives (-5, 50) and not a y left from the earlier move.
    binding->SetValue(x, -5.0f);
    EXPECT_EQ(child->GetAnchoredPositionRaw(), Vector2f(-5, 50));
    EXPECT_EQ(binding->GetValue(y), 50.0f);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(395, 350, 0));
}

TEST_F(RectTransformPropertyBindingTest, DepthWritesWakeTheRectOnlyWhenTheValueChanges)
{
    RectTransform* child = ChildOfScreen();
    const BoundCurve z = Bind(*child, "m_LocalPosition.z");
    ASSERT_EQ(z.bindingIndex, 0);
    EXPECT_EQ(binding->GetValue(z), 0.0f);
    gReapplied.clear();
    // Writes the value it already has, so the driven properties must not be reapplied.
    binding->SetValue(z, 0.0f);
    EXPECT_TRUE(gReapplied.empty()) << "an unchanged depth does nothing";
    binding->SetValue(z, -7.5f);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(400, 300, -7.5f));
    EXPECT_EQ(binding->GetValue(z), -7.5f);
    // The whole vector is compared: one call for this rect and none for another.
    EXPECT_EQ(gReapplied, std::vector<int32_t>{child->GetInstanceID()});
    // The update nesting must be back at zero after the write, or later changes would still count
    // as made inside an update.
    EXPECT_EQ(RectTransform::GetUpdateNesting(), 0);
}

TEST_F(RectTransformPropertyBindingTest, UnknownNamesReferencesAndOtherTargetsFail)
{
    RectTransform* child = ChildOfScreen();
    GenericBinding resolved;
    // Names must match exactly, including case and the component suffix. Of the local position
    // only z is bound, and a two-component property has no z.
    for (const char* name :
         {"m_anchoredPosition.x", "M_PIVOT.X", "m_LocalPosition.x", "m_Pivot", "m_Pivot.z", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(binding->ResolveAttribute(name, false, resolved));
    }
    // The same name resolves as a float; asking for an object reference is what makes it fail.
    EXPECT_FALSE(binding->ResolveAttribute("m_Pivot.x", true, resolved)) << "object references";

    const BoundCurve pivot = Bind(*child, "m_Pivot.x");
    // Float properties ignore object values: the write changes nothing and the read gives 0.
    binding->SetObjectValue(pivot, child->GetInstanceID());
    EXPECT_EQ(binding->GetObjectValue(pivot), 0);
    EXPECT_EQ(child->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(binding->SerializedPropertyPathToCurveAttribute(*child, "m_Pivot.x").empty());
    EXPECT_TRUE(binding->CurveAttributeToSerializedPropertyPath(*child, resolved).empty());

    // A plain transform handed to the rect binding is refused, not misread.
    Transform* plain = Node<Transform>("Plain", nullptr);
    plain->SetLocalPosition(Vector3f(1, 2, 3));
    // Keeps the valid pivot index and swaps only the target, so the type check alone can stop the
    // access.
    BoundCurve wrong = pivot;
    wrong.targetObject = plain;
    LogCapture capture;
    EXPECT_EQ(binding->GetValue(wrong), 0.0f);
    binding->SetValue(wrong, 9.0f);
    // Index 0 takes the separate depth path. A plain transform does have a local z, so without a
    // check of its own this write would change 3 to 9.
    wrong.bindingIndex = 0;
    binding->SetValue(wrong, 9.0f);
    // One read, one pivot write and one depth write, each logged once.
    EXPECT_EQ(capture.Count("is not a RectTransform"), 3u);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(1, 2, 3));
}
