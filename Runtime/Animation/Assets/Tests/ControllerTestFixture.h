#pragma once

// What the controller object tests share: a player that counts the "OnDidModifyAnimatorController"
// messages it is sent, a set-binding builder that counts its calls, record helpers for hand-made
// constants, and a fixture with the animation classes registered (a derived fixture registers more
// through RegisterMoreClasses) that makes objects, controllers over empty constants and stored bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Tests/ObjectBytes.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace controllertests
{
// Plays controllers: counts the "OnDidModifyAnimatorController" messages it is sent.
class ProbePlayer : public NamedObject
{
    DECLARE_OBJECT_CLASS(ProbePlayer, NamedObject)
public:
    ProbePlayer(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), users(this, label) {}
    void MainThreadCleanup() override
    {
        UserListClear(users);
        Super::MainThreadCleanup();
    }
    UserList users;
    int modified = 0;
};

void OnControllerModified(Object* receiver, int32_t, MessageData&);

extern int g_BuilderCalls;
AnimationSetBindings* CountingBuilder(const dynamic_array<PPtr<AnimationClip>>&,
                                      vovoraz::memory::RuntimeBaseAllocator& allocator);

template <class T>
T* NewRecord(vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// A list of one record.
template <class T>
void SetOne(vovoraz::memory::RuntimeBaseAllocator& allocator, uint32_t& count,
            vovoraz::OffsetPtr<vovoraz::OffsetPtr<T>>& list, T* record)
{
    auto* slot = new (allocator.Allocate(sizeof(vovoraz::OffsetPtr<T>), 4)) vovoraz::OffsetPtr<T>();
    slot->Set(record);
    count = 1;
    list.Set(slot);
}

class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Motion::RegisterMotionClass("Animation"));
        ASSERT_TRUE(AnimationClip::RegisterAnimationClipClass("Animation"));
        ASSERT_TRUE(RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation"));
        ASSERT_TRUE(AnimatorController::RegisterAnimatorControllerClass("Animation"));
        ASSERT_TRUE(RegisterMoreClasses());
        ASSERT_TRUE(ProbePlayer::RegisterClass("Tests"));
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ASSERT_TRUE(RegisterMessageCallback(messages, ProbePlayer::GetClassRuntimeType(),
                                            kDidModifyAnimatorControllerMessage, &OnControllerModified,
                                            nullptr));
        ResolveMessageHandlers(messages);
        g_BuilderCalls = 0;
    }
    void TearDown() override
    {
        SetAnimationSetBuilder(nullptr);
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }

    // Classes a derived fixture needs registered with the others (before the types are initialised).
    virtual bool RegisterMoreClasses() { return true; }

    template <class T>
    T* New(const char* name)
    {
        T* object = static_cast<T*>(
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        if (object != nullptr)
            object->SetName(name);
        return object;
    }
    // A controller playing the clips, with an empty constant of the given stored size.
    AnimatorController* WithConstant(const char* name, std::initializer_list<AnimationClip*> clips)
    {
        AnimatorController* controller = New<AnimatorController>(name);
        if (controller == nullptr)
            return nullptr;
        controller->SetControllerConstant(
            vovoraz::CreateControllerConstant(controller->GetControllerAllocator()), 36);
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        return controller;
    }
    static std::vector<uint8_t> StreamOf(Object& object) { return animtests::StreamOf(object); }
    static bool ReadInto(Object& object, const std::vector<uint8_t>& bytes) { return animtests::ReadInto(object, bytes); }
};
} // namespace controllertests
