/*
 * Exercises the generic property binding end to end: a property is registered by name with a
 * getter and a setter, the name is resolved to a hashed GenericBinding, that is bound to an index
 * and a value type, and values then pass through the index to the accessors. Each test starts from
 * the fixture's camera component and three registered properties, so expected indices and counts
 * build on those three. Refusals are checked through return values, captured log messages and
 * state that must stay unchanged.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/LogCapture.h"

namespace
{
// The three fields start at different values (60, 50 and 0), so a test can tell which property a
// read or write really reached.
class BindingCamera : public Component
{
    DECLARE_OBJECT_CLASS(BindingCamera, Component)
public:
    BindingCamera(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    float m_FieldOfView = 60.0f;
    float m_FocalLength = 50.0f;
    float m_Order = 0.0f;
};

IMPLEMENT_OBJECT_CLASS(BindingCamera, 9420, "", kObjectClassNone)

float GetFieldOfView(Component& c)
{
    // The cast is unchecked, so this accessor and those below may only be given a BindingCamera;
    // the fixture creates no other component.
    return static_cast<BindingCamera&>(c).m_FieldOfView;
}
void SetFieldOfView(Component& c, float v)
{
    static_cast<BindingCamera&>(c).m_FieldOfView = v;
}
float GetFocalLength(Component& c)
{
    return static_cast<BindingCamera&>(c).m_FocalLength;
}
void SetFocalLength(Component& c, float v)
{
    static_cast<BindingCamera&>(c).m_FocalLength = v;
}
// Registered with the int type, yet the value still travels as a float, because the accessor
// signature does not depend on the value type.
float GetOrder(Component& c)
{
    return static_cast<BindingCamera&>(c).m_Order;
}
void SetOrder(Component& c, float v)
{
    static_cast<BindingCamera&>(c).m_Order = v;
}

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
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t kind,
                                  IAnimationBinding* binding) override
    {
        // Relies on the order of Call's fields. The binding is kept as a bare pointer, so the
        // recorder never owns or frees it.
        calls.push_back({type, kind, binding});
    }
    std::vector<Call> calls;
};

class GenericPropertyBindingTest : public ::testing::Test
{
protected:
    // Registers classes from base to derived and initializes the type tables before the camera is
    // produced from its runtime type. An ASSERT that fails here skips the test body, but TearDown
    // still runs.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(BindingCamera::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        camera = static_cast<BindingCamera*>(ProduceObjectFromType(
            nullptr, BindingCamera::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(camera, nullptr);
        binding = CreateGenericPropertyBinding();
        // Registration returns the new number of properties, so the index is one less: this one
        // returns 1 and gets index 0, while the sorting order returns 3 and gets index 2.
        ASSERT_EQ(GenericPropertyBindingRegister(*binding, "field of view", &kAnimationFloatType,
                                                 &GetFieldOfView, &SetFieldOfView, false),
                  1);
        ASSERT_EQ(GenericPropertyBindingRegister(*binding, "m_FocalLength", &kAnimationFloatType,
                                                 &GetFocalLength, &SetFocalLength, false),
                  2);
        ASSERT_EQ(GenericPropertyBindingRegister(*binding, "m_SortingOrder", &kAnimationIntType, &GetOrder,
                                                 &SetOrder, true),
                  3);
    }
    void TearDown() override
    {
        // Cleared first because a test may have installed a recorder local to its body, which no
        // longer exists by now. The rest undoes SetUp in reverse, so the camera goes before the
        // type cleanup and the object tables.
        SetIAnimation(nullptr);
        DestroyGenericPropertyBinding(binding);
        DeleteObjectInternal(camera);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    // Null until SetUp assigns them, so TearDown never reads indeterminate pointers when SetUp
    // stops early.
    BindingCamera* camera = nullptr;
    GenericPropertyBinding* binding = nullptr;
};
} // namespace

TEST_F(GenericPropertyBindingTest, FieldOfViewResolvesAsAFloatAndReadsAndWrites)
{
    GenericBinding resolved;
    ASSERT_TRUE(binding->ResolveAttribute("field of view", false, resolved));
    EXPECT_EQ(resolved.attribute, GenericPropertyNameHash("field of view"));
    EXPECT_EQ(resolved.isDiscreteCurve, 0);

    BoundCurve bound;
    // The test supplies the target itself; what it expects from BindAttribute is the value type as
    // the result and the index in bound.
    bound.targetObject = camera;
    EXPECT_EQ(binding->BindAttribute(*camera, resolved, bound), &kAnimationFloatType);
    EXPECT_EQ(bound.bindingIndex, 0);
    EXPECT_EQ(binding->GetValue(bound), 60.0f);
    binding->SetValue(bound, 35.5f);
    EXPECT_EQ(camera->m_FieldOfView, 35.5f);
    // The neighbouring field keeps its default, so the write went through index 0 alone.
    EXPECT_EQ(camera->m_FocalLength, 50.0f);

    // Discrete properties carry their flag into the binding.
    ASSERT_TRUE(binding->ResolveAttribute("m_SortingOrder", false, resolved));
    EXPECT_EQ(resolved.isDiscreteCurve, 1);
    // Reusing bound shows that a new bind replaces the earlier index, here 0 by 2.
    EXPECT_EQ(binding->BindAttribute(*camera, resolved, bound), &kAnimationIntType);
    EXPECT_EQ(bound.bindingIndex, 2);

    // Object references are not supported.
    binding->SetObjectValue(bound, 1234);
    // The 1234 must not come back: the write is dropped and a read gives 0.
    EXPECT_EQ(binding->GetObjectValue(bound), 0);
    EXPECT_TRUE(binding->SerializedPropertyPathToCurveAttribute(*camera, "m_FocalLength").empty());
    EXPECT_TRUE(binding->CurveAttributeToSerializedPropertyPath(*camera, resolved).empty());
}

TEST_F(GenericPropertyBindingTest, NamesThatDoNotMatchOrAskForReferencesFail)
{
    // Matching is exact, so a change of case or a trailing space is enough to miss.
    const char* const misses[] = {"Field Of View", "field of View", "FIELD OF VIEW", "field of view ", "",
                                  "m_focalLength"};
    for (const char* name : misses)
    {
        SCOPED_TRACE(name);
        GenericBinding resolved;
        // A marker that has to survive, since a failed resolve must leave its output untouched.
        resolved.attribute = 77;
        EXPECT_FALSE(binding->ResolveAttribute(name, false, resolved));
        EXPECT_EQ(resolved.attribute, 77u);
    }
    GenericBinding resolved;
    EXPECT_FALSE(binding->ResolveAttribute(nullptr, false, resolved));
    for (const char* name : {"field of view", "m_FocalLength", "m_SortingOrder"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(binding->ResolveAttribute(name, true, resolved));
    }

    BoundCurve bound;
    GenericBinding reference;
    // This hash belongs to a registered property, so isPPtrCurve alone causes the refusal.
    reference.attribute = GenericPropertyNameHash("field of view");
    reference.isPPtrCurve = 1;
    EXPECT_EQ(binding->BindAttribute(*camera, reference, bound), nullptr);
    GenericBinding unknown;
    unknown.attribute = GenericPropertyNameHash("m_Nothing");
    EXPECT_EQ(binding->BindAttribute(*camera, unknown, bound), nullptr);
    // -1 is the unbound index, and neither failed bind may replace it.
    EXPECT_EQ(bound.bindingIndex, -1);
}

TEST_F(GenericPropertyBindingTest, TheFirstOfTwoEqualNamesIsBound)
{
    // The duplicate is accepted and counted, but it differs in type, accessors and discrete flag,
    // so the checks below can tell which entry a lookup found.
    ASSERT_EQ(GenericPropertyBindingRegister(*binding, "m_FocalLength", &kAnimationBoolType, &GetOrder,
                                             &SetOrder, true),
              4);
    GenericBinding resolved;
    ASSERT_TRUE(binding->ResolveAttribute("m_FocalLength", false, resolved));
    EXPECT_EQ(resolved.isDiscreteCurve, 0);
    BoundCurve bound;
    bound.targetObject = camera;
    EXPECT_EQ(binding->BindAttribute(*camera, resolved, bound), &kAnimationFloatType);
    EXPECT_EQ(bound.bindingIndex, 1);
    binding->SetValue(bound, 85.0f);
    EXPECT_EQ(camera->m_FocalLength, 85.0f);
    // The duplicate's setter would have written m_Order, so an unchanged 0 confirms that the first
    // entry was used.
    EXPECT_EQ(camera->m_Order, 0.0f);
}

TEST_F(GenericPropertyBindingTest, TheSeventeenthPropertyIsRefused)
{
    // With 3 properties present and room for 16, this builds 13 names, m_Extra3 to m_Extra15. All
    // are built before the first c_str() is taken, so growth of the vector cannot invalidate a
    // pointer passed to registration.
    std::vector<std::string> names;
    for (int i = binding->GetCount(); i < kMaxGenericProperties; ++i)
        names.push_back("m_Extra" + std::to_string(i));
    for (const std::string& name : names)
        EXPECT_GT(GenericPropertyBindingRegister(*binding, name.c_str(), &kAnimationFloatType, &GetOrder,
                                                 &SetOrder, false),
                  0);
    ASSERT_EQ(binding->GetCount(), kMaxGenericProperties);

    // Capturing starts after the successful registrations, so the one message counted belongs to
    // the refused call.
    LogCapture capture;
    EXPECT_EQ(GenericPropertyBindingRegister(*binding, "m_Overflow", &kAnimationFloatType, &GetOrder,
                                             &SetOrder, false),
              -1);
    EXPECT_EQ(capture.Count("at most 16 properties"), 1u);
    EXPECT_EQ(binding->GetCount(), kMaxGenericProperties);
    GenericBinding resolved;
    EXPECT_FALSE(binding->ResolveAttribute("m_Overflow", false, resolved));
    // The earlier entries are intact.
    ASSERT_TRUE(binding->ResolveAttribute("field of view", false, resolved));
    ASSERT_TRUE(binding->ResolveAttribute(names.back().c_str(), false, resolved));
    BoundCurve bound;
    EXPECT_EQ(binding->BindAttribute(*camera, resolved, bound), &kAnimationFloatType);
    // The last accepted name sits in the last slot, index 15.
    EXPECT_EQ(bound.bindingIndex, kMaxGenericProperties - 1);
}

TEST_F(GenericPropertyBindingTest, IncompleteRegistrationsAndUnboundReadsAreRefused)
{
    LogCapture capture;
    // Each of the four calls leaves out one required part in turn: name, type, getter, setter. All
    // return -1 and log once, and the count stays at 3.
    EXPECT_EQ(
        GenericPropertyBindingRegister(*binding, nullptr, &kAnimationFloatType, &GetOrder, &SetOrder, false),
        -1);
    EXPECT_EQ(GenericPropertyBindingRegister(*binding, "a", nullptr, &GetOrder, &SetOrder, false), -1);
    EXPECT_EQ(GenericPropertyBindingRegister(*binding, "a", &kAnimationFloatType, nullptr, &SetOrder, false),
              -1);
    EXPECT_EQ(GenericPropertyBindingRegister(*binding, "a", &kAnimationFloatType, &GetOrder, nullptr, false),
              -1);
    EXPECT_EQ(binding->GetCount(), 3);
    EXPECT_EQ(capture.Count("is not registered"), 4u);

    // Covers both ways to be unbound: index 7 with only 3 properties, then a valid index with no
    // target. The read falls back to 0, the write changes nothing, and each logs once.
    BoundCurve outOfRange{7, camera};
    EXPECT_EQ(binding->GetValue(outOfRange), 0.0f);
    binding->SetValue(BoundCurve{0, nullptr}, 1.0f);
    EXPECT_EQ(camera->m_FieldOfView, 60.0f);
    EXPECT_EQ(capture.Count("is not bound"), 2u);
}

TEST_F(GenericPropertyBindingTest, NameHashesAreZlibCrc32)
{
    const char* const names[] = {"field of view", "m_FocalLength", "m_Color.r", "m_Intensity",
                                 "m_Range",       "m_SpotAngle",   "",          "\xC3\xA9t\xC3\xA9"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // The length is in bytes, not characters. The last name holds bytes above 0x7F, which
        // would hash differently if char were sign-extended on the way in.
        const uLong reference = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name),
                                      static_cast<uInt>(std::strlen(name)));
        EXPECT_EQ(GenericPropertyNameHash(name), static_cast<uint32_t>(reference));
    }
    // 13 is the length of the name without its terminator, so the stored hash must leave the
    // terminating zero out.
    EXPECT_EQ(binding->GetNameHash(0),
              static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>("field of view"), 13)));
}

TEST_F(GenericPropertyBindingTest, RegistrationReachesTheAnimationModuleWhenPresent)
{
    // No module is installed yet, so the same call that succeeds below has to report false here.
    EXPECT_FALSE(RegisterGenericPropertyBinding(BindingCamera::GetClassRuntimeType(), 37, binding));
    RecordingAnimation recorder;
    SetIAnimation(&recorder);
    EXPECT_TRUE(RegisterGenericPropertyBinding(BindingCamera::GetClassRuntimeType(), 37, binding));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].type, BindingCamera::GetClassRuntimeType());
    EXPECT_EQ(recorder.calls[0].kind, 37);
    EXPECT_EQ(recorder.calls[0].binding, binding);
    // A null binding is refused before it reaches the module, so the recorder still holds a single
    // call.
    EXPECT_FALSE(RegisterGenericPropertyBinding(BindingCamera::GetClassRuntimeType(), 37, nullptr));
    EXPECT_EQ(recorder.calls.size(), 1u);
}
