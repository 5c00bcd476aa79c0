// The override controller: effective clips (missing overrides, repeated originals, repeated base
// clips), the forwarded lookups with and without a base, the bindings and the emptied table without a
// base, the change messages from the base and from clips, and the stored form's round trip.

#include "Runtime/Animation/Assets/AnimatorOverrideController.h"
#include "Runtime/Animation/Assets/Tests/ControllerTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using namespace controllertests;

// Extends the shared controller fixture by one registered class, so that the tests below can
// create override controllers beside the base controllers and clips.
class OverrideControllerTest : public ControllerTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return AnimatorOverrideController::RegisterAnimatorOverrideControllerClass("Animation");
    }
};

// Builds one table entry. The override is given as an instance ID and not as a pointer, so a test
// can also name a clip that has been destroyed, or 0 for no override at all.
AnimationClipOverride Entry(AnimationClip* original, int32_t overrideID)
{
    AnimationClipOverride entry;
    entry.m_OriginalClip = PPtr<AnimationClip>(original);
    entry.m_OverrideClip.SetInstanceID(overrideID);
    return entry;
}

// Turns clip references into plain numbers, keeping order and repeats, so that a whole list can be
// compared in one expectation.
std::vector<int32_t> IDs(const AnimationClipReferences& clips)
{
    std::vector<int32_t> ids;
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    return ids;
}

TEST_F(OverrideControllerTest, EffectiveClipsFollowTheFirstEntryWhoseOverrideExists)
{
    AnimationClip* idle = New<AnimationClip>("Idle");
    AnimationClip* walk = New<AnimationClip>("Walk");
    AnimationClip* run = New<AnimationClip>("Run");
    AnimationClip* jump = New<AnimationClip>("Jump");
    AnimationClip* gone = New<AnimationClip>("Gone");
    ASSERT_TRUE(idle && walk && run && jump && gone);
    // The ID has to be read before the clip is destroyed; afterwards the pointer dangles and only
    // the number may be used.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(gone);
    // The base repeats Walk.
    AnimatorController* base = WithConstant("Base", {idle, walk, jump, walk});
    auto* controller = New<AnimatorOverrideController>("Override");
    ASSERT_TRUE(base != nullptr && controller != nullptr);
    controller->SetBaseController(base);
    controller->GetOverrides().push_back(Entry(walk, run->GetInstanceID()));
    controller->GetOverrides().push_back(Entry(walk, idle->GetInstanceID())); // a second entry: ignored
    controller->GetOverrides().push_back(Entry(jump, goneID));                // override gone: original

    // Slot by slot: Idle has no entry and stays, both Walk slots become Run through the first Walk
    // entry, and Jump stays because the clip its entry names is gone. The result has four slots
    // like the base's list, so positions in the base still match.
    const std::vector<int32_t> expected = {idle->GetInstanceID(), run->GetInstanceID(), jump->GetInstanceID(),
                                           run->GetInstanceID()};
    EXPECT_EQ(IDs(controller->GetAnimationClipList()), expected);

    // One entry per original clip, sorted by instance ID and without repeats.
    std::vector<std::pair<int32_t, int32_t>> originals = {{idle->GetInstanceID(), 0},
                                                          {walk->GetInstanceID(), run->GetInstanceID()},
                                                          {jump->GetInstanceID(), goneID}};
    // Pairs sort by their first member, here the original's ID. The three originals are distinct,
    // so the second member never decides the order.
    std::sort(originals.begin(), originals.end());
    // This list gives the override IDs as entered, without the fallback of the effective list: 0
    // for Idle, which has no entry, and the destroyed clip's ID for Jump.
    dynamic_array<int32_t> list = controller->GetOverrideClipList();
    ASSERT_EQ(list.size(), originals.size());
    for (size_t i = 0; i < originals.size(); ++i)
        EXPECT_EQ(list[i], originals[i].second);
}

TEST_F(OverrideControllerTest, LookupsForwardToTheBaseOrAnswerEmpty)
{
    AnimatorController* base = WithConstant("Base", {});
    auto* controller = New<AnimatorOverrideController>("Override");
    ASSERT_TRUE(base != nullptr && controller != nullptr);
    // No base is set yet, so each forwarded lookup must answer with its own empty value (null,
    // false, an empty string, an empty list) instead of reaching through a missing base.
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
    EXPECT_STREQ(controller->StringFromID(5), "");
    EXPECT_TRUE(controller->GetAnimationClipList().empty());
    // Unlike the controller constant, this is not null even while there is no base.
    EXPECT_NE(controller->GetClipOverrides(), nullptr);
    base->SetMultiThreadedStateMachine(true);
    controller->SetBaseController(base);
    EXPECT_EQ(controller->GetControllerConstant(), base->GetControllerConstant());
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    // Addresses are compared, not contents: the caller gets the base's own behaviours, not a copy
    // of them.
    EXPECT_EQ(&controller->GetStateMachineBehaviours(), &base->GetStateMachineBehaviours());
}

TEST_F(OverrideControllerTest, BindingsAreBuiltFromTheEffectiveClipsAndWithoutABaseTheTableEmpties)
{
    AnimationClip* walk = New<AnimationClip>("Walk");
    AnimationClip* run = New<AnimationClip>("Run");
    AnimatorController* base = WithConstant("Base", {walk});
    auto* controller = New<AnimatorOverrideController>("Override");
    auto* orphan = New<AnimatorOverrideController>("Orphan");
    ASSERT_TRUE(walk && run && base && controller && orphan);
    // The builder counts its calls in g_BuilderCalls. The expectations below use absolute counts,
    // so the counter has to be zero when the test starts.
    SetAnimationSetBuilder(&CountingBuilder);
    controller->SetBaseController(base);
    controller->GetOverrides().push_back(Entry(walk, run->GetInstanceID()));
    EXPECT_NE(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(g_BuilderCalls, 1);
    EXPECT_NE(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(g_BuilderCalls, 1) << "kept until the caches drop";
    EXPECT_EQ(run->GetUsers().size(), 1u) << "the override clip's changes reach the controller";

    // The orphan gets an entry but no base. Awake and the bindings query must then leave the
    // builder alone, so the count stays at 1, and the entry just added is dropped from the table.
    orphan->GetOverrides().push_back(Entry(walk, run->GetInstanceID()));
    orphan->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(orphan->GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(orphan->GetOverrides().empty());
    EXPECT_EQ(g_BuilderCalls, 1);
}

TEST_F(OverrideControllerTest, ChangesOfTheBaseOrItsClipsDropTheCachesAndReachThePlayers)
{
    AnimationClip* walk = New<AnimationClip>("Walk");
    AnimationClip* run = New<AnimationClip>("Run");
    AnimatorController* base = WithConstant("Base", {walk});
    auto* controller = New<AnimatorOverrideController>("Override");
    ProbePlayer* player = New<ProbePlayer>("Player");
    ASSERT_TRUE(walk && run && base && controller && player);
    SetAnimationSetBuilder(&CountingBuilder);
    base->AwakeFromLoad(kAwakeAfterLoading);
    controller->SetBaseController(base);
    controller->GetOverrides().push_back(Entry(walk, run->GetInstanceID()));
    controller->AwakeFromLoad(kAwakeAfterLoading);
    // The player is linked to the override controller only, not to the base or a clip, so every
    // count it shows has passed through the override controller.
    UserListLink(player->users, controller->GetUsers());
    // The setup as a whole costs two builder calls. The later count of 3 therefore means exactly
    // one rebuild.
    ASSERT_EQ(g_BuilderCalls, 2);
    ASSERT_EQ(controller->GetAnimationClipList().size(), 1u);

    walk->NotifyClipModified(false); // base's clip -> base -> override -> player
    EXPECT_EQ(player->modified, 1);
    EXPECT_NE(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(g_BuilderCalls, 3) << "rebuilt lazily after the caches dropped";

    run->NotifyClipModified(false); // the override clip reaches the override directly
    EXPECT_EQ(player->modified, 2);

    // Losing the base counts as a change as well: the player hears of it, and the controller then
    // answers like one that never had a base.
    DestroyObjectImmediately(base);
    EXPECT_EQ(player->modified, 3);
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_TRUE(controller->GetAnimationClipList().empty());
}

TEST_F(OverrideControllerTest, StoredFormRoundTrips)
{
    AnimationClip* walk = New<AnimationClip>("Walk");
    AnimationClip* run = New<AnimationClip>("Run");
    AnimatorController* base = WithConstant("Base", {walk});
    auto* controller = New<AnimatorOverrideController>("Override");
    // The copy starts with an empty name, no base and no entries, so whatever is checked on it
    // later must have come from the bytes.
    auto* copy = New<AnimatorOverrideController>("");
    ASSERT_TRUE(walk && run && base && controller && copy);
    controller->SetBaseController(base);
    controller->GetOverrides().push_back(Entry(walk, run->GetInstanceID()));
    // An entry without any clip is stored like the others; it is not filtered out, which is why
    // two entries come back.
    controller->GetOverrides().push_back(Entry(nullptr, 0));
    const std::vector<uint8_t> bytes = StreamOf(*controller);
    // name "Override", base reference (12 bytes), count 2, four references.
    EXPECT_EQ(bytes.size(), 4u + 8u + 12u + 4u + 4u * 12u);
    ASSERT_TRUE(ReadInto(*copy, bytes));
    EXPECT_EQ(copy->GetName(), std::string("Override"));
    EXPECT_EQ(copy->GetBaseController(), base);
    ASSERT_EQ(copy->GetOverrides().size(), 2u);
    EXPECT_EQ(copy->GetOverrides()[0].m_OverrideClip.GetInstanceID(), run->GetInstanceID());
    // Writing the copy again also covers what was not checked one by one, such as the original
    // clip references and the empty second entry.
    EXPECT_EQ(StreamOf(*copy), bytes);
}
} // namespace
