/*
 * Keeps the legacy animation components in intrusive lists and advances the due list from the
 * player loop, and copies animation state to and from network records. InitializeLegacyAnimation
 * creates the registry and provider and installs the hooks, and CleanupLegacyAnimation takes them
 * down. Each tick, LegacyAnimationUpdate picks a list and Update runs through it by way of a
 * temporary list. Nodes live inside their members, so the lists own nothing and linking allocates
 * nothing.
 */
#include "Runtime/Animation/Legacy/AnimationUpdateRegistry.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
// Also the started flag: start, clean-up and the update callback test it for null.
AnimationUpdateRegistry* s_Registry = nullptr;
AnimationStateNetworkProvider* s_Provider = nullptr;

PlayerLoopCallback& Slot(PlayerLoopSystem system)
{
    return GetPlayerLoopCallbacks().systems[static_cast<size_t>(system)];
}

LegacyAnimationMember* AsMember(Object& animation)
{
    return dynamic_cast<LegacyAnimationMember*>(&animation);
}

int HeldCount(LegacyAnimationMember& member, int count)
{
    // A count of zero or less is rejected before the cast to size_t, which would turn -1 into a
    // huge value. With 3 states, a count of 5 gives 3 and a count of 2 gives 2.
    const size_t states = member.GetAnimationStateCount();
    if (count <= 0)
        return 0;
    return static_cast<size_t>(count) < states ? count : static_cast<int>(states);
}
} // namespace

void AnimationUpdateNode::Unlink()
{
    // An unlinked node has null neighbours, so this return avoids dereferencing them and makes
    // repeated calls harmless.
    if (!IsLinked())
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

LegacyAnimationMember::LegacyAnimationMember()
{
    m_UpdateNode.member = this;
}

LegacyAnimationMember::~LegacyAnimationMember()
{
    // Takes the node out of whichever list holds it, including the temporary list of a running
    // walk, so no list keeps a pointer into a destroyed member.
    m_UpdateNode.Unlink();
}

AnimationUpdateList::AnimationUpdateList()
{
    // The sentinel points at itself when empty, so linking and unlinking need no null checks at
    // the ends.
    m_Root.previous = m_Root.next = &m_Root;
}

AnimationUpdateList::~AnimationUpdateList()
{
    // Nodes outlive the list, so they must not keep pointing at its sentinel.
    UnlinkAll();
}

size_t AnimationUpdateList::size() const
{
    size_t count = 0;
    for (const AnimationUpdateNode* node = m_Root.next; node != &m_Root; node = node->next)
        ++count;
    return count;
}

void AnimationUpdateList::PushBack(AnimationUpdateNode& node)
{
    // Must come before m_Root.previous is read: if the node is already last here, unlinking it
    // changes the tail.
    node.Unlink();
    node.previous = m_Root.previous;
    node.next = &m_Root;
    m_Root.previous->next = &node;
    m_Root.previous = &node;
}

void AnimationUpdateList::UnlinkAll()
{
    while (!empty())
        m_Root.next->Unlink();
}

void AnimationUpdateList::MoveAllTo(AnimationUpdateList& other)
{
    // PushBack unlinks the node from this list, which is what shrinks it, and order is kept. The
    // other list must be a different one, or a non-empty list would never drain.
    while (!empty())
        other.PushBack(*m_Root.next);
}

void AnimationUpdateRegistry::Add(LegacyAnimationMember& member, ListKind list)
{
    GetList(list).PushBack(member.GetUpdateNode());
}

void AnimationUpdateRegistry::Remove(LegacyAnimationMember& member)
{
    member.GetUpdateNode().Unlink();
}

void AnimationUpdateRegistry::Update(ListKind list, double time)
{
    AnimationUpdateList& members = GetList(list);
    AnimationUpdateList pending;
    members.MoveAllTo(pending);
    // The head is read afresh each round, as AdvanceAnimation may unlink any node. With A, B, C
    // pending, if A removes B, the next head is C. Nothing touches the node after the call, so a
    // member may leave the list during its own advance.
    while (AnimationUpdateNode* node = pending.First())
    {
        members.PushBack(*node);
        node->member->AdvanceAnimation(time);
    }
}

int AnimationStateNetworkProvider::GetStateCount(LegacyAnimationMember& member)
{
    // GetStates and SetStates do not build states, so asking for the count first makes sure there
    // are some to copy.
    member.BuildAnimationStates();
    return static_cast<int>(member.GetAnimationStateCount());
}

void AnimationStateNetworkProvider::GetStates(LegacyAnimationMember& member,
                                              AnimationStateNetworkRecord* records, int count)
{
    if (records == nullptr)
        return;
    const int held = HeldCount(member, count);
    for (int i = 0; i < held; ++i)
    {
        const AnimationState* state = member.GetAnimationStateAt(static_cast<size_t>(i));
        // A null state leaves its record as the caller filled it, and later indices still match
        // their states.
        if (state == nullptr)
            continue;
        records[i].enabled = state->IsEnabled();
        records[i].weight = state->m_Weight;
        records[i].time = static_cast<float>(state->m_Time);
    }
}

void AnimationStateNetworkProvider::SetStates(LegacyAnimationMember& member,
                                              const AnimationStateNetworkRecord* records, int count)
{
    if (records == nullptr)
        return;
    const int held = HeldCount(member, count);
    for (int i = 0; i < held; ++i)
    {
        AnimationState* state = member.GetAnimationStateAt(static_cast<size_t>(i));
        if (state == nullptr)
            continue;
        // Enabling can restart the state's clock, so the recorded time is applied last. The weight
        // is written straight to the field, which leaves the fade target and flags as they are.
        state->SetStateEnabled(records[i].enabled);
        state->m_Weight = records[i].weight;
        state->SetStateTime(records[i].time);
    }
}

int AnimationStateNetworkProvider::GetStateCount(Object& animation)
{
    LegacyAnimationMember* member = AsMember(animation);
    return member != nullptr ? GetStateCount(*member) : 0;
}

void AnimationStateNetworkProvider::GetStates(Object& animation, AnimationStateNetworkRecord* records,
                                              int count)
{
    if (LegacyAnimationMember* member = AsMember(animation))
        GetStates(*member, records, count);
}

void AnimationStateNetworkProvider::SetStates(Object& animation, const AnimationStateNetworkRecord* records,
                                              int count)
{
    if (LegacyAnimationMember* member = AsMember(animation))
        SetStates(*member, records, count);
}

void InitializeLegacyAnimation()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = NEW_WITH_LABEL(AnimationUpdateRegistry, kMemAnimation)();
    // Both slots share one callback, which chooses the list from the time manager's step mode.
    Slot(PlayerLoopSystem::PreLateUpdate_LegacyAnimationUpdate) = &LegacyAnimationUpdate;
    Slot(PlayerLoopSystem::FixedUpdate_LegacyFixedAnimationUpdate) = &LegacyAnimationUpdate;
    s_Provider = NEW_WITH_LABEL(AnimationStateNetworkProvider, kMemAnimation)();
    SetIAnimationStateNetworkProvider(s_Provider);
    SetClipChangedHook(&AnimationState::ClipChanged);
    InstallAnimationEventDispatch();
}

void CleanupLegacyAnimation()
{
    if (s_Registry == nullptr)
        return;
    RemoveAnimationEventDispatch();
    // Hooks, provider and slots are cleared only while they still hold this runtime's values, so a
    // replacement installed by other code stays.
    if (GetClipChangedHook() == &AnimationState::ClipChanged)
        SetClipChangedHook(nullptr);
    // Withdrawn before the delete, so the interface is not left pointing at a freed provider.
    if (GetIAnimationStateNetworkProvider() == s_Provider)
        SetIAnimationStateNetworkProvider(nullptr);
    DeleteWithLabel(s_Provider, kMemAnimation);
    s_Provider = nullptr;
    if (Slot(PlayerLoopSystem::PreLateUpdate_LegacyAnimationUpdate) == &LegacyAnimationUpdate)
        Slot(PlayerLoopSystem::PreLateUpdate_LegacyAnimationUpdate) = nullptr;
    if (Slot(PlayerLoopSystem::FixedUpdate_LegacyFixedAnimationUpdate) == &LegacyAnimationUpdate)
        Slot(PlayerLoopSystem::FixedUpdate_LegacyFixedAnimationUpdate) = nullptr;
    // Deleting the registry destroys its lists, which unlink members still registered; their own
    // later Unlink then does nothing. The null afterwards allows a new start.
    DeleteWithLabel(s_Registry, kMemAnimation);
    s_Registry = nullptr;
}

AnimationUpdateRegistry* GetAnimationUpdateRegistry()
{
    return s_Registry;
}

void LegacyAnimationUpdate()
{
    if (s_Registry == nullptr || !GetPlayerLoopIsPlaying())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    const auto list = time->IsUsingFixedTimeStep() ? AnimationUpdateRegistry::ListKind::Physics
                                                   : AnimationUpdateRegistry::ListKind::Frame;
    s_Registry->Update(list, time->GetCurTime());
}
