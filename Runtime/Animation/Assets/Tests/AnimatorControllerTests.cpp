// The animator controller object: its answers without data, the after-load linking with the bindings
// built once, the change messages of shared clips, and the stored form (an empty controller's bytes,
// the string table's order, behaviours without ranges, a round trip, a constant the evaluation could
// not trust dropped after the read).

#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Tests/ControllerTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using namespace controllertests;

class AnimatorControllerTest : public ControllerTest
{
};

struct ExpectedStream
{
    std::vector<uint8_t> bytes;
    void Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void Byte(uint8_t b) { bytes.push_back(b); }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const char* s)
    {
        Word(uint32_t(std::strlen(s)));
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        Align();
    }
    void NullReference()
    {
        for (int i = 0; i < 3; ++i)
            Word(0); // file 0, path 0 in 8 bytes
    }
};

TEST_F(AnimatorControllerTest, WithoutAConstantTheLookupsAreEmptyAndNothingIsLinked)
{
    AnimationClip* clip = New<AnimationClip>("Idle");
    AnimatorController* controller = New<AnimatorController>("Empty");
    ASSERT_TRUE(clip != nullptr && controller != nullptr);
    SetAnimationSetBuilder(&CountingBuilder);
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));

    controller->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(controller->GetClipOverrides(), nullptr);
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    EXPECT_EQ(g_BuilderCalls, 0);
    EXPECT_EQ(clip->GetUsers().size(), 0u) << "no constant: no clip is linked";
    EXPECT_EQ(controller->GetAnimationClipList().size(), 1u);
    EXPECT_EQ(controller->CopyAnimationClips().size(), 1u);
}

TEST_F(AnimatorControllerTest, AfterLoadLinksTheClipsAndBuildsTheBindingsOnce)
{
    AnimationClip* clip = New<AnimationClip>("Walk");
    AnimatorController* controller = WithConstant("Walker", {clip, nullptr});
    ASSERT_TRUE(clip != nullptr && controller != nullptr);
    SetAnimationSetBuilder(&CountingBuilder);

    controller->AwakeFromLoad(kAwakeAfterLoading);
    AnimationSetBindings* built = controller->GetAnimationSetBindings();
    EXPECT_NE(built, nullptr);
    controller->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(g_BuilderCalls, 1) << "a second load keeps the bindings";
    EXPECT_EQ(controller->GetAnimationSetBindings(), built);
    EXPECT_EQ(clip->GetUsers().size(), 1u) << "the unresolved reference is skipped";

    controller->ClearControllerData();
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(controller->GetAnimationClipList().size(), 0u);
    EXPECT_EQ(controller->GetControllerSize(), 36u) << "the stored size stays";
}

TEST_F(AnimatorControllerTest, AClipTwoControllersPlayTellsTheUsersOfBoth)
{
    AnimationClip* clip = New<AnimationClip>("Shared");
    AnimatorController* first = WithConstant("First", {clip});
    AnimatorController* second = WithConstant("Second", {clip});
    ProbePlayer* a = New<ProbePlayer>("A");
    ProbePlayer* b = New<ProbePlayer>("B");
    ASSERT_TRUE(clip && first && second && a && b);
    UserListLink(a->users, first->GetUsers());
    UserListLink(b->users, second->GetUsers());
    first->AwakeFromLoad(kAwakeAfterLoading);
    second->AwakeFromLoad(kAwakeAfterLoading);

    clip->NotifyClipModified(false);
    EXPECT_EQ(a->modified, 1);
    EXPECT_EQ(b->modified, 1);
    DestroyObjectImmediately(clip);
    EXPECT_EQ(a->modified, 2) << "a deleted clip is a change too";
    EXPECT_EQ(b->modified, 2);
    DestroyObjectImmediately(first);
    EXPECT_EQ(a->modified, 3) << "a controller going away tells its users";
    EXPECT_EQ(b->modified, 2);
}

TEST_F(AnimatorControllerTest, StringsComeFromTheTableOrAreEmpty)
{
    AnimatorController* controller = New<AnimatorController>("Strings");
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->StringFromID(0), "");
    controller->GetStringTable()[0x1234u] = "Base Layer";
    EXPECT_STREQ(controller->StringFromID(0x1234u), "Base Layer");
    EXPECT_STREQ(controller->StringFromID(0), "") << "hash 0 is not stored";
    controller->GetStringTable()[0] = "zero";
    EXPECT_STREQ(controller->StringFromID(0), "zero");
    EXPECT_STREQ(controller->StringFromID(99), "");
}

TEST_F(AnimatorControllerTest, AnEmptyControllerIsWrittenWithAnEmptyConstantAndItsReferences)
{
    AnimatorController* controller = New<AnimatorController>("Panel");
    ASSERT_NE(controller, nullptr);
    controller->GetStringTable()[7] = "seven";
    controller->GetStringTable()[3] = "three";
    controller->GetBehaviours().resize(3);

    ExpectedStream want;
    want.String("Panel");
    want.Word(0); // m_ControllerSize, then a constant without layers, state machines or values
    {
        vovoraz::memory::ChainedAllocator scratch(kMemAnimation);
        dynamic_array<uint8_t> empty;
        vovoraz::ControllerConstant* defaults = vovoraz::CreateControllerConstant(scratch);
        ASSERT_NE(defaults, nullptr);
        ASSERT_TRUE(WriteValueToMemory(*defaults, empty));
        want.bytes.insert(want.bytes.end(), empty.begin(), empty.end());
    }
    want.Word(2); // m_TOS in ascending hash order
    want.Word(3);
    want.String("three");
    want.Word(7);
    want.String("seven");
    want.Word(0); // clips
    want.Word(0); // ranges
    want.Word(0); // indices
    want.Word(3); // behaviours
    for (int i = 0; i < 3; ++i)
        want.NullReference();
    want.Byte(1);
    want.Align();
    EXPECT_EQ(StreamOf(*controller), want.bytes);
    EXPECT_NE(controller->GetControllerConstant(), nullptr) << "the write gave it an empty constant";
}

TEST_F(AnimatorControllerTest, TheStoredFormRoundTripsAndAnUntrustedConstantIsDropped)
{
    AnimationClip* clip = New<AnimationClip>("Show");
    AnimatorController* source = WithConstant("Panel", {clip});
    ASSERT_TRUE(clip != nullptr && source != nullptr);
    vovoraz::memory::ChainedAllocator& allocator = source->GetControllerAllocator();
    vovoraz::ControllerConstant* constant = source->GetControllerConstant();
    auto* layer = NewRecord<vovoraz::LayerConstant>(allocator);
    layer->m_DefaultWeight = 1.0f;
    SetOne(allocator, constant->m_LayerCount, constant->m_LayerArray, layer); // names a missing machine 0
    source->GetStringTable()[0xBEEFu] = "Shown";
    source->GetBehaviourDescription().m_StateMachineBehaviourRanges.push_back(
        {StateKey{0xBEEFu, 0}, StateRange{0, 1}});
    source->GetBehaviourDescription().m_StateMachineBehaviourIndices.push_back(0);
    source->GetBehaviours().resize(1);
    source->SetMultiThreadedStateMachine(false);

    const std::vector<uint8_t> bytes = StreamOf(*source);
    AnimatorController* copy = New<AnimatorController>("other");
    ASSERT_NE(copy, nullptr);
    {
        LogCapture log;
        ASSERT_TRUE(ReadInto(*copy, bytes));
        EXPECT_EQ(log.Count("Animator controller \"Panel\": its constant is dropped"), 1u);
    }
    EXPECT_EQ(copy->GetControllerConstant(), nullptr);
    EXPECT_STREQ(copy->GetName(), "Panel");
    EXPECT_EQ(copy->GetControllerSize(), 36u);
    EXPECT_STREQ(copy->StringFromID(0xBEEFu), "Shown");
    ASSERT_EQ(copy->GetAnimationClipList().size(), 1u);
    EXPECT_EQ(copy->GetAnimationClipList()[0].GetInstanceID(), clip->GetInstanceID());
    StateRange range;
    EXPECT_TRUE(copy->GetStateMachineBehaviourVectorDescription().FindRange(0xBEEFu, 0, range));
    EXPECT_EQ(range.m_Count, 1u);
    EXPECT_EQ(copy->GetStateMachineBehaviours().size(), 1u);
    EXPECT_FALSE(copy->GetMultiThreadedStateMachine());

    // With the state machine the layer names, the constant is kept and written back byte for byte.
    auto* machine = NewRecord<vovoraz::StateMachineConstant>(allocator);
    SetOne(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray,
           NewRecord<vovoraz::StateConstant>(allocator));
    SetOne(allocator, constant->m_StateMachineCount, constant->m_StateMachineArray, machine);
    const std::vector<uint8_t> sound = StreamOf(*source);
    AnimatorController* kept = New<AnimatorController>("kept");
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(ReadInto(*kept, sound));
    ASSERT_NE(kept->GetControllerConstant(), nullptr);
    EXPECT_EQ(kept->GetControllerConstant()->m_LayerCount, 1u);
    EXPECT_EQ(kept->GetControllerConstant()->m_LayerArray[0]->m_DefaultWeight, 1.0f);
    EXPECT_EQ(StreamOf(*kept), sound);
}
TEST_F(AnimatorControllerTest, ABehaviourListPastTheLimitIsRefusedWhole)
{
    struct Case
    {
        size_t behaviours;
        bool kept;
    };
    for (const Case& c : {Case{65536, true}, Case{65537, false}})
    {
        AnimatorController* source = WithConstant("Crowd", {});
        ASSERT_NE(source, nullptr);
        source->GetBehaviours().resize(c.behaviours);
        source->GetBehaviourDescription().m_StateMachineBehaviourRanges.push_back(
            {StateKey{7u, 0}, StateRange{0, 1}});
        source->GetBehaviourDescription().m_StateMachineBehaviourIndices.push_back(0);
        const std::vector<uint8_t> bytes = StreamOf(*source);
        AnimatorController* copy = New<AnimatorController>("copy");
        ASSERT_NE(copy, nullptr);
        LogCapture log;
        ASSERT_TRUE(ReadInto(*copy, bytes));
        EXPECT_EQ(
            log.Count("Animator controller \"Crowd\": 65537 state machine behaviours are more than 65536; "
                      "none is kept"),
            c.kept ? 0u : 1u);
        EXPECT_EQ(copy->GetStateMachineBehaviours().size(), c.kept ? c.behaviours : 0u);
        StateRange range;
        EXPECT_EQ(copy->GetStateMachineBehaviourVectorDescription().FindRange(7u, 0, range), c.kept);
        DestroyObjectImmediately(copy);
        DestroyObjectImmediately(source);
    }
}

TEST_F(AnimatorControllerTest, TypeTreeListsTheFieldsInStoredOrderAtVersionFive)
{
    AnimatorController* controller = New<AnimatorController>("Tree");
    ASSERT_NE(controller, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*controller, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "AnimatorController");
    EXPECT_EQ(root.GetNode().m_Version, kAnimatorControllerVersion);
    std::string names;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + " ";
    EXPECT_EQ(names, "m_Name m_ControllerSize m_Controller m_TOS m_AnimationClips "
                     "m_StateMachineBehaviourVectorDescription m_StateMachineBehaviours "
                     "m_MultiThreadedStateMachine ");
    EXPECT_STREQ(root.FindChild("m_Controller").Type(), "ControllerConstant");
    EXPECT_STREQ(root.FindChild("m_TOS").Type(), "map");
    EXPECT_EQ(root.FindChild("m_MultiThreadedStateMachine").GetNode().m_MetaFlag & 0x3FFFu, 1u);
    // The element type of the behaviour list names the script class although it lives above this module.
    const TypeTreeIterator behaviours = root.FindChild("m_StateMachineBehaviours");
    ASSERT_FALSE(behaviours.IsNull());
    const TypeTreeIterator element = behaviours.FirstChild().FirstChild().Next();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "PPtr<MonoBehaviour>");
    EXPECT_EQ(controller->GetControllerConstant(), nullptr) << "building the tree changes nothing";
}
} // namespace
