#pragma once
// Animation: the legacy animation component (persistent class 111). It owns one AnimationState per
// legacy clip of m_Animations (made on first need), plays, cross-fades, queues and stops them,
// advances them once a frame from the global time through the legacy animation registry, and
// samples them onto its hierarchy with the legacy curve binder. With culling type 1 it is advanced
// only while one of the renderers below it is visible.
//
// Stored form (version 3), after the behaviour's fields: "m_Animation", "m_Animations" (aligned),
// "m_WrapMode", "m_PlayAutomatically", "m_AnimatePhysics" (aligned), "m_CullingType". A stored culling
// type of 2 or 3 reads as 1. A version-2 component kept "m_AnimateOnlyIfVisible", which gives the
// culling type unless a stored "m_CullingType" follows. Former names: "m_PlayFixedFrameRate" for
// "m_AnimatePhysics", "m_AnimateIfVisible" for "m_AnimateOnlyIfVisible".
//
// Play modes: 0 the states of the played state's layer give way, 4 every state gives way, and 1
// (PlayState only) the state is queued behind the states playing on its layer. A queued play waits
// until the states it follows have at most its fade length left.
//
// A deactivated component stops its states but stays linked in the registry: with every state
// stopped its frame update does nothing. A component that comes into view is advanced at once, so it
// is posed in the frame it became visible.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/AnimationUpdateRegistry.h"
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;

inline constexpr int32_t kAnimationClassID = 111;

enum LegacyPlayMode : int32_t
{
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,
    kPlayStopAll = 4,
};

inline constexpr const char* kNotLegacyClipWarning =
    "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.";
inline constexpr const char* kDefaultClipMissingMessage =
    "Default clip could not be found in attached animations list.";
inline constexpr const char* kStateNotAttachedError =
    "The animation state %s could not be played because it is not attached to the animation component!\n"
    "You have to provide an animation state that is attached to the same animation component.";
inline constexpr const char* kQueuedCloneSuffix = " - Queued Clone";

struct QueuedPlay
{
    int32_t playMode = 0;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

class Animation final : public Behaviour, public LegacyAnimationMember
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_TRANSFER(Animation)

public:
    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    static bool RegisterAnimationClass();
    // The renamed fields and the legacy animation runtime (registry, player-loop slots, provider,
    // clip-change hook, event dispatch).
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivationMode deactivationMode) override;
    void MainThreadCleanup() override;

    void PlayState(AnimationState& state, int32_t playMode);
    void CrossFadeState(AnimationState& state, float fadeLength, int32_t playMode, bool clearQueue);
    // Queue mode 0 waits for the states it follows; any other plays at once. Null (logged) for a state
    // of another component.
    AnimationState* QueueState(AnimationState& state, float fadeLength, int32_t queueMode, int32_t playMode);
    void StopAllStates();
    bool PlayDefaultClip(int32_t playMode);
    AnimationState* FindStateByClip(const AnimationClip* clip);
    void EnsureStates();
    AnimationState* MakeQueuedClone(AnimationState& state);
    void SyncLayerTimes(int32_t layer);
    void SampleAnimation();

    void SetRenderersVisible(bool visible);
    void RebuildRendererList();
    void RecheckRendererVisibility();

    // LegacyAnimationMember
    void AdvanceAnimation(double time) override;
    void BuildAnimationStates() override { EnsureStates(); }
    size_t GetAnimationStateCount() const override { return m_States.size(); }
    AnimationState* GetAnimationStateAt(size_t index) override
    {
        return index < m_States.size() ? m_States[index] : nullptr;
    }

    // Unlinks, then links into the list the component belongs in now (see the .cpp).
    void ReevaluateRegistration();

    PPtr<AnimationClip> GetDefaultClip() const { return m_Animation; }
    void SetDefaultClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool value) { m_PlayAutomatically = value; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool value) { m_AnimatePhysics = value; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }
    bool IsVisible() const { return m_Visible; }
    int32_t GetDirtyFlags() const { return m_DirtyFlags; }
    const dynamic_array<QueuedPlay>& GetQueue() const { return m_Queue; }
    const dynamic_array<Renderer*>& GetWatchedRenderers() const { return m_Renderers; }
    const LegacyCurveBinder& GetBinder() const { return m_Binder; }
    // Layers whose states' times are synchronised at the start of each frame update.
    dynamic_array<int32_t>& GetLayersToSynchronise() { return m_SyncLayers; }

protected:
    void RegisterWithManagers() override { ReevaluateRegistration(); }
    void UnregisterFromManagers() override { AnimationUpdateRegistry::Remove(*this); }

private:
    static void OnRendererEvent(void* userData, Object* sender, ObjectEventKind kind);
    void UnregisterRenderers();
    void DeleteAllStates();
    void DeleteState(size_t index);
    void SortStates();
    // Stops the entry's state and marks it for deletion at the next frame update.
    static void DiscardQueuedState(AnimationState& state);
    bool UpdateQueuedPlays();
    // The seconds the enabled states have left: over all layers, and over the layer.
    void RemainingTimes(int32_t layer, float& allLayers, float& onLayer) const;
    Transform* GetRootTransform() const;

    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations{kMemAnimation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;

    bool m_Visible = false;
    int32_t m_DirtyFlags = 0;
    dynamic_array<AnimationState*> m_States{kMemAnimation};
    dynamic_array<Renderer*> m_Renderers{kMemAnimation};
    dynamic_array<int32_t> m_SyncLayers{kMemAnimation};
    dynamic_array<PPtr<AnimationClip>> m_OwnedClips{kMemAnimation};
    dynamic_array<QueuedPlay> m_Queue{kMemAnimation};
    LegacyCurveBinder m_Binder;
};
