// The animation clip natives: registered under their managed names, answering from the clip, and
// refusing a null receiver or one bound to another class.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::EngineTest;

// The registered function of the managed member, null when none is registered.
void* IcallFunction(const char* name)
{
    return const_cast<void*>(FindIcallFunction(name));
}

class AnimationClipIcalls : public EngineTest
{
};

TEST_F(AnimationClipIcalls, TheGettersAnswerFromTheClipAndCheckTheReceiver)
{
    using FloatGetter = float (*)(ScriptingObjectPtr);
    using BoolGetter = bool (*)(ScriptingObjectPtr);
    const auto length = reinterpret_cast<FloatGetter>(IcallFunction("RazezAraruz.AnimationClip::get_length"));
    const auto frameRate =
        reinterpret_cast<FloatGetter>(IcallFunction("RazezAraruz.AnimationClip::get_frameRate"));
    const auto legacy = reinterpret_cast<BoolGetter>(IcallFunction("RazezAraruz.AnimationClip::get_legacy"));
    const auto empty = reinterpret_cast<BoolGetter>(IcallFunction("RazezAraruz.AnimationClip::get_empty"));
    ASSERT_TRUE(length != nullptr && frameRate != nullptr && legacy != nullptr && empty != nullptr);

    auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->GetInstanceID());
    clip->SetSampleRate(24.0f);
    clip->SetLegacy(true);
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(CurveKeyVector3Init(0.5f, Vector3f(0, 0, 0)));
    curve.m_Curve.push_back(CurveKeyVector3Init(2.0f, Vector3f(1, 0, 0)));
    ASSERT_TRUE(clip->AddPositionCurve(curve, "Arm"));
    ScriptingObjectPtr self = ManagedObjectForNative(clip);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(length(self), 2.0f) << "the length is the range's end, not its span";
    EXPECT_EQ(frameRate(self), 24.0f);
    EXPECT_TRUE(legacy(self));
    EXPECT_TRUE(empty(self)) << "a clip without a constant is empty";

    for (ScriptingObjectPtr other :
         {ScriptingObjectPtr(nullptr), ManagedObjectForNative(NewGameObject("Other"))})
    {
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { length(other); })),
                  "System.NullReferenceException");
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { empty(other); })),
                  "System.NullReferenceException");
    }
}
TEST_F(AnimationClipIcalls, AMotionLoopsAsItsConstantSays)
{
    using BoolGetter = bool (*)(ScriptingObjectPtr);
    const auto isLooping = reinterpret_cast<BoolGetter>(IcallFunction("RazezAraruz.Motion::get_isLooping"));
    ASSERT_NE(isLooping, nullptr);
    auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->GetInstanceID());
    ScriptingObjectPtr self = ManagedObjectForNative(clip);
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(isLooping(self)) << "no constant: not looping";
    vovoraz::ClipMuscleConstant* constant = vovoraz::CreateClipMuscleConstant(clip->GetClipAllocator());
    ASSERT_NE(constant, nullptr);
    constant->m_LoopTime = true;
    clip->SetMuscleClip(constant, 64);
    EXPECT_TRUE(isLooping(self));
    for (ScriptingObjectPtr other :
         {ScriptingObjectPtr(nullptr), ManagedObjectForNative(NewGameObject("Other"))})
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { isLooping(other); })),
                  "System.NullReferenceException");
}
// The root-motion query: no constant, a constant without root curves, one with a root rotation curve;
// the clip-info reference is the ID; a script-made clip is made and woken.
TEST_F(AnimationClipIcalls, RootMotionClipInfoReferenceAndCreation)
{
    using BoolGetter = bool (*)(ScriptingObjectPtr);
    using IdCall = ScriptingObjectPtr (*)(int32_t);
    using Create = void (*)(ScriptingObjectPtr);
    const auto hasRootMotion =
        reinterpret_cast<BoolGetter>(IcallFunction("RazezAraruz.AnimationClip::get_hasRootMotion"));
    const auto reference = reinterpret_cast<IdCall>(
        IcallFunction("RazezAraruz.AnimatorClipInfo::InstanceIDToAnimationClipPPtr"));
    const auto create =
        reinterpret_cast<Create>(IcallFunction("RazezAraruz.AnimationClip::Internal_CreateAnimationClip"));
    ASSERT_TRUE(hasRootMotion != nullptr && reference != nullptr && create != nullptr);

    auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->GetInstanceID());
    ScriptingObjectPtr self = ManagedObjectForNative(clip);
    EXPECT_FALSE(hasRootMotion(self)) << "no constant";
    vovoraz::ClipMuscleConstant constant;
    clip->SetMuscleClip(&constant, 1);
    EXPECT_FALSE(hasRootMotion(self)) << "no root curve mapped";
    constant.m_IndexArray[10] = 0; // a root rotation component
    EXPECT_TRUE(hasRootMotion(self));
    constant.m_IndexArray[10] = -1;
    constant.m_IndexArray[7] = 3; // a root position component
    EXPECT_TRUE(hasRootMotion(self));
    constant.m_IndexArray[7] = -1;
    constant.m_IndexArray[6] = 0; // a motion curve is not a root curve
    EXPECT_FALSE(hasRootMotion(self));
    clip->SetMuscleClip(nullptr, 0);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { hasRootMotion(nullptr); })),
              "System.NullReferenceException");

    // The clip of an ID: none, unknown and non-clip IDs give null, never a wrapper of another class.
    GameObject* notAClip = NewGameObject("NotAClip");
    ASSERT_NE(notAClip, nullptr);
    const struct
    {
        int32_t id;
        ScriptingObjectPtr expected;
    } references[] = {
        {0, nullptr}, {clip->GetInstanceID(), self}, {-42, nullptr}, {notAClip->GetInstanceID(), nullptr}};
    for (const auto& c : references)
        EXPECT_EQ(reference(c.id), c.expected) << c.id;

    const size_t before = []
    {
        dynamic_array<Object*> clips(kMemTempAlloc);
        FindAllObjectsOfType(AnimationClip::GetClassRuntimeType(), clips, ObjectSortMode::kUnsorted);
        return clips.size();
    }();
    create(nullptr); // no wrapper: the clip is made and woken all the same
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindAllObjectsOfType(AnimationClip::GetClassRuntimeType(), clips, ObjectSortMode::kUnsorted);
    EXPECT_EQ(clips.size(), before + 1);
    for (Object* made : clips)
        if (made != clip)
            DestroyAtTearDown(made->GetInstanceID());
}

// A clip made from script through the managed constructor: a native clip bound to the wrapper, whose
// properties the managed members read; a wrapper without a native clip (or whose clip is destroyed)
// raises NullReferenceException from every member.
TEST_F(AnimationClipIcalls, TheManagedConstructorMakesAClipTheMembersRead)
{
    // The managed class's members are described on first use and kept for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    using Managed = RazezAraruz::AnimationClip;
    scripting::MethodRecord* constructor =
        scripting::ClassGetMethodFromName(Managed::ManagedClass(), ".ctor", 0);
    ASSERT_NE(constructor, nullptr);
    auto* wrapper = static_cast<Managed*>(scripting::ObjectNew(Managed::ManagedClass()));
    ScriptingExceptionPtr exception = enginetests::CatchManaged(
        [&]
        {
            scripting::Exception* raised = nullptr;
            scripting::RuntimeInvoke(constructor, wrapper, nullptr, 0, &raised);
            if (raised != nullptr)
                scripting::Raise(raised);
        });
    ASSERT_EQ(exception, nullptr) << enginetests::ExceptionMessage(exception);
    auto* native = static_cast<Object*>(wrapper->m_CachedPtr);
    ASSERT_NE(native, nullptr) << "the constructor binds a native clip";
    DestroyAtTearDown(native->GetInstanceID());
    auto* clip = dynamic_cast<AnimationClip*>(native);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(ManagedObjectForNative(clip), wrapper);

    EXPECT_EQ(wrapper->get_length(), clip->GetLength());
    EXPECT_EQ(wrapper->get_frameRate(), clip->GetSampleRate());
    EXPECT_FALSE(wrapper->get_legacy());
    EXPECT_TRUE(wrapper->get_empty()) << "a new clip has no data";
    EXPECT_FALSE(wrapper->get_hasRootMotion());
    EXPECT_FALSE(wrapper->get_isLooping());
    clip->SetSampleRate(30.0f);
    clip->SetLegacy(true);
    EXPECT_EQ(wrapper->get_frameRate(), 30.0f);
    EXPECT_TRUE(wrapper->get_legacy());

    auto* unbound = static_cast<Managed*>(scripting::ObjectNew(Managed::ManagedClass()));
    const std::function<void(Managed*)> members[] = {
        [](Managed* self) { self->get_length(); },        [](Managed* self) { self->get_frameRate(); },
        [](Managed* self) { self->get_legacy(); },        [](Managed* self) { self->get_empty(); },
        [](Managed* self) { self->get_hasRootMotion(); }, [](Managed* self) { self->get_isLooping(); },
    };
    for (const auto& member : members)
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { member(unbound); })),
                  "System.NullReferenceException");
    DestroyObjectImmediately(clip);
    for (const auto& member : members)
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { member(wrapper); })),
                  "System.NullReferenceException");
}
} // namespace
