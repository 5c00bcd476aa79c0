#pragma once
// The legacy animation runtime's process-wide parts: the registry through which the player loop
// advances every legacy animation component ("PreLateUpdate/LegacyAnimationUpdate" walks the frame
// list, "FixedUpdate/LegacyFixedAnimationUpdate" inside a fixed step the physics list), the state
// network provider, and the clip-change notification and event dispatch they install.
//
// The walk moves the members of its list aside and hands each back to the end of the list just
// before advancing it: a member that removes itself or another during the walk is not visited
// again, one added during the walk is visited at the next walk.
//
// Threads: main thread only.

#include <cstddef>

#include "Runtime/Interfaces/ModuleInterfaces.h"

class AnimationState;

// A node of one of the registry's lists; unlinked at construction and destruction.
struct AnimationUpdateNode
{
    AnimationUpdateNode* previous = nullptr;
    AnimationUpdateNode* next = nullptr;
    class LegacyAnimationMember* member = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// What the registry advances and the provider reads: a legacy animation component and its states.
class LegacyAnimationMember
{
public:
    LegacyAnimationMember();
    virtual ~LegacyAnimationMember();
    LegacyAnimationMember(const LegacyAnimationMember&) = delete;
    LegacyAnimationMember& operator=(const LegacyAnimationMember&) = delete;

    // The frame update at the time manager's current time (seconds).
    virtual void AdvanceAnimation(double time) = 0;
    // Builds the states if they are not built yet.
    virtual void BuildAnimationStates() {}
    virtual size_t GetAnimationStateCount() const = 0;
    virtual AnimationState* GetAnimationStateAt(size_t index) = 0;

    AnimationUpdateNode& GetUpdateNode() { return m_UpdateNode; }

private:
    AnimationUpdateNode m_UpdateNode;
};

// A circular list with a sentinel.
class AnimationUpdateList
{
public:
    AnimationUpdateList();
    ~AnimationUpdateList();
    AnimationUpdateList(const AnimationUpdateList&) = delete;
    AnimationUpdateList& operator=(const AnimationUpdateList&) = delete;

    bool empty() const { return m_Root.next == &m_Root; }
    size_t size() const;
    // Appends the node (unlinking it from any list first).
    void PushBack(AnimationUpdateNode& node);
    AnimationUpdateNode* First() { return empty() ? nullptr : m_Root.next; }
    void UnlinkAll();
    // Moves every node of this list to the end of other.
    void MoveAllTo(AnimationUpdateList& other);

private:
    AnimationUpdateNode m_Root;
};

class AnimationUpdateRegistry
{
public:
    enum class ListKind
    {
        Frame,
        Physics,
    };

    // Links the member into the list (out of the other one).
    void Add(LegacyAnimationMember& member, ListKind list);
    static void Remove(LegacyAnimationMember& member);
    AnimationUpdateList& GetList(ListKind list)
    {
        return list == ListKind::Frame ? m_FrameList : m_PhysicsList;
    }

    // Advances every member of the list at the time.
    void Update(ListKind list, double time);

private:
    AnimationUpdateList m_FrameList;
    AnimationUpdateList m_PhysicsList;
};

// The provider registered while the legacy animation runtime is up. Objects that are not legacy
// animation members have no states; counts are held to the states there are.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object& animation) override;
    void GetStates(Object& animation, AnimationStateNetworkRecord* records, int count) override;
    void SetStates(Object& animation, const AnimationStateNetworkRecord* records, int count) override;

    static int GetStateCount(LegacyAnimationMember& member);
    static void GetStates(LegacyAnimationMember& member, AnimationStateNetworkRecord* records, int count);
    static void SetStates(LegacyAnimationMember& member, const AnimationStateNetworkRecord* records,
                          int count);
};

// The legacy animation class's start and clean-up: the registry, both player-loop slots, the
// provider, the clip-change notification and the event dispatch. Starting twice changes nothing.
void InitializeLegacyAnimation();
void CleanupLegacyAnimation();
// Null while the runtime is not started.
AnimationUpdateRegistry* GetAnimationUpdateRegistry();

// The callback of both player-loop slots: nothing unless the game is playing; the physics list
// inside a fixed step, else the frame list, at the time manager's current time.
void LegacyAnimationUpdate();
