/*
 * Plays legacy clips by holding an AnimationState for each usable clip, advancing the states and
 * blending them onto the transform hierarchy through m_Binder. EnsureStates builds the states on
 * demand; play requests change their weights and fades or put a clone in m_Queue. AdvanceAnimation
 * runs a frame: it syncs layers, advances states, deletes marked ones, starts due queue entries
 * and samples. Changes to curves or order gather in m_DirtyFlags and are settled in
 * SampleAnimation just before blending. ReevaluateRegistration decides from visibility, activity
 * and the enabled flag whether the component is in the update registry.
 */
#include "Runtime/Animation/Legacy/Animation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(Animation, kAnimationClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(Animation)

namespace
{
constexpr int16_t kAnimationVersion = 3;
// Fades of this length or shorter, zero and negative ones included, switch weights at once in
// CrossFadeState instead of ramping them.
constexpr float kInstantFadeLength = 0.001f;
constexpr int32_t kDirtyBindings = AnimationState::kDirtyBindings;
constexpr int32_t kDirtyOrder = AnimationState::kDirtyOrder;
constexpr int32_t kCullingAlwaysAnimate = 0;
constexpr int32_t kCullingBasedOnRenderers = 1;

bool StopsAllLayers(int32_t playMode)
{
    // A bit test, so other bits may be set beside it; PlayState, in contrast, compares the whole
    // mode with kPlayQueued.
    return (playMode & kPlayStopAll) != 0;
}

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool RegisterAnimationClasses()
{
    return Animation::RegisterAnimationClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Animation", kEngineClassOrderBehaviours + 24, &RegisterAnimationClasses);

bool Animation::RegisterAnimationClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Animation::InitializeClass;
    extras.cleanup = &Animation::CleanupClass;
    return RegisterClass("Animation", extras);
}

void Animation::InitializeClass()
{
    // Lets data saved under the old field names reach the current ones. The second target,
    // m_AnimateOnlyIfVisible, is itself a field that Transfer reads just for old data and turns
    // into a culling type.
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    InitializeLegacyAnimation();
}

void Animation::CleanupClass()
{
    CleanupLegacyAnimation();
}

Animation::Animation(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animation::~Animation()
{
    // The renderers' event lists hold this object's address as user data, so the callbacks have to
    // go before the object does.
    UnregisterRenderers();
    m_Binder.Clear();
    DeleteAllStates();
    AnimationUpdateRegistry::Remove(*this);
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAnimationVersion);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Align();
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Old data has a flag in place of the culling type: true becomes kCullingBasedOnRenderers,
        // false kCullingAlwaysAnimate.
        if (transfer.IsOldVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
    {
        // The values 2 and 3 are folded into renderer culling on reading, so the rest of the code
        // has just two modes to compare against.
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
    }
}

// ---- States ----

void Animation::EnsureStates()
{
    // Existing states are kept as they are, so a later change to m_Animations does not show up
    // until the states have been deleted. If no clip is usable, the list stays empty and the next
    // call tries again.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double time = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Get();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            LogStringWithMode(kLogModeWarning, __LINE__, clip->GetInstanceID(), kNotLegacyClipWarning,
                              clip->GetName(), GetName());
            continue;
        }
        AnimationState* state = NEW_WITH_LABEL(AnimationState, kMemAnimation)();
        m_States.push_back(state);
        const int32_t clipWrap = clip->GetWrapMode();
        // A clip's own wrap mode wins when it is not 0; otherwise the component's m_WrapMode
        // applies.
        state->InitState(clip->GetName(), clip, time,
                         static_cast<WrapMode>(clipWrap != 0 ? clipWrap : m_WrapMode), false);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildRendererList();
    m_DirtyFlags |= kDirtyBindings;
    // ReevaluateRegistration keeps a playing component without states out of the registry, so it
    // has to be asked again now that there may be some.
    ReevaluateRegistration();
}

AnimationState* Animation::FindStateByClip(const AnimationClip* clip)
{
    EnsureStates();
    for (AnimationState* state : m_States)
        if (state->m_Clip == clip)
            return state;
    return nullptr;
}

bool Animation::PlayDefaultClip(int32_t playMode)
{
    AnimationClip* clip = m_Animation.Get();
    if (clip == nullptr)
        return false;
    // States come from m_Animations, so a default clip that is missing from that list, or is not a
    // legacy clip, ends in the log message and false.
    AnimationState* state = FindStateByClip(clip);
    if (state == nullptr)
    {
        LogStringWithMode(kLogModeLog, __LINE__, GetInstanceID(), "%s", kDefaultClipMissingMessage);
        return false;
    }
    PlayState(*state, playMode);
    return true;
}

void Animation::PlayState(AnimationState& state, int32_t playMode)
{
    if (playMode == kPlayQueued)
        QueueState(state, 0.0f, 0, kPlayStopSameLayer);
    else
        CrossFadeState(state, 0.0f, playMode, true);
}

// Marks the clone instead of deleting it, because callers may be walking m_States or m_Queue;
// AdvanceAnimation deletes it on its next pass over the states.
void Animation::DiscardQueuedState(AnimationState& state)
{
    state.StopState();
    state.SetFlag(AnimationState::kQueuedClone, true);
    state.SetFlag(AnimationState::kMarkedForDeletion, true);
}

// Raises the target to weight 1 and takes the other states in scope down to 0, the scope being the
// target's layer or, with the stop-all bit, all layers. A fade length of 0.3 ramps both sides over
// that time; 0.0005 counts as instant, so the others are stopped and zeroed straight away.
void Animation::CrossFadeState(AnimationState& target, float fadeLength, int32_t playMode, bool clearQueue)
{
    const bool allLayers = StopsAllLayers(playMode);
    const bool instant = fadeLength <= kInstantFadeLength;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->m_Layer != target.m_Layer)
            continue;
        if (state == &target)
        {
            state->SetStateEnabled(true);
            if (instant)
                state->SetStateWeight(1.0f, false);
            else
                state->FadeStateTo(1.0f, fadeLength, false);
            state->SetStateFadeOutLength(fadeLength);
            found = true;
        }
        else if (instant)
        {
            state->StopState();
            state->m_Weight = 0.0f;
        }
        else
            state->FadeStateTo(0.0f, fadeLength, true);
    }
    // Left out when UpdateQueuedPlays starts an entry, so that the plays queued behind it survive.
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            if (allLayers || m_Queue[i].state->m_Layer == target.m_Layer)
            {
                DiscardQueuedState(*m_Queue[i].state);
                // The erase moves the next entry into position i, hence the index does not advance
                // here.
                m_Queue.erase(m_Queue.begin() + i);
            }
            else
                ++i;
        }
    }
    // Reported after the loop, so the other states in scope have already been stopped or faded
    // even when the target is not attached.
    if (!found)
        ErrorStringObject(GetInstanceID(), kStateNotAttachedError, target.m_Name.c_str());
}

// Makes a second state for the same clip, so that a queued play has its own time and weight while
// the source may still be running. Returns null when the source is not one of this component's
// states.
AnimationState* Animation::MakeQueuedClone(AnimationState& source)
{
    EnsureStates();
    if (std::find(m_States.begin(), m_States.end(), &source) == m_States.end())
        return nullptr;
    AnimationState* clone = NEW_WITH_LABEL(AnimationState, kMemAnimation)();
    core::string name(kMemAnimation);
    name.assign(source.m_Name.c_str());
    name.append(kQueuedCloneSuffix);
    clone->InitState(name.c_str(), source.m_Clip, CurrentTime(), source.m_WrapMode, true);
    clone->m_ParentName.assign(source.m_Name.c_str());
    clone->m_Layer = source.m_Layer;
    // The clone uses the source's curve array without owning it. DeleteState depends on this: when
    // the owner goes, it makes the sharers let go first.
    clone->ShareCurves(source);
    // Clears whatever InitState marked, since the shared curves need no binding of their own; the
    // new list entry calls for a sort, which is flagged below.
    clone->m_DirtyMask = 0;
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtyOrder;
    return clone;
}

AnimationState* Animation::QueueState(AnimationState& state, float fadeLength, int32_t queueMode,
                                      int32_t playMode)
{
    AnimationState* clone = MakeQueuedClone(state);
    if (clone == nullptr)
    {
        ErrorStringObject(GetInstanceID(), kStateNotAttachedError, state.m_Name.c_str());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kQueuedClone, true);
    // A nonzero mode starts the clone now and discards queued plays in scope. The clone is not yet
    // in m_Queue at that point, so it cannot discard itself.
    if (queueMode != 0)
        CrossFadeState(*clone, fadeLength, playMode, true);
    else
    {
        QueuedPlay play;
        play.playMode = playMode;
        play.fadeLength = fadeLength;
        play.state = clone;
        m_Queue.push_back(play);
    }
    return clone;
}

void Animation::StopAllStates()
{
    for (AnimationState* state : m_States)
        state->StopState();
    // Clones still waiting in the queue are marked for deletion as well, before the entries
    // pointing at them are cleared.
    for (const QueuedPlay& play : m_Queue)
        DiscardQueuedState(*play.state);
    m_Queue.clear();
}

// Brings the enabled states of a layer to one shared phase, the weighted mean of time divided by
// length, and scales speed likewise. With lengths 2 and 4, both at time 1, speed 1 and weight 0.5,
// the mean phase is (0.5 * 0.5 + 0.25 * 0.5) / 1 = 0.375, so the times become 0.75 and 1.5. The
// effective speeds come out as 0.75 and 1.5 too, which keeps the two in step.
void Animation::SyncLayerTimes(int32_t layer)
{
    double speedSum = 0.0;
    double timeSum = 0.0;
    double weightSum = 0.0;
    for (const AnimationState* state : m_States)
    {
        const float length = state->m_Range.stop;
        // A state of no length has no place in the cycle; it is left as it is.
        if (!state->IsEnabled() || state->m_Layer != layer || !(length > 0.0f))
            continue;
        const double w = std::max(state->m_Weight, 0.0f);
        speedSum += state->m_Speed / length * w;
        timeSum += state->m_Time / length * w;
        weightSum += w;
    }
    // With next to no weight there is no meaningful mean, and dividing by the sum could give
    // infinities or NaN.
    if (!(weightSum > kLegacyWeightEpsilon))
        return;
    for (AnimationState* state : m_States)
    {
        const float length = state->m_Range.stop;
        if (!state->IsEnabled() || state->m_Layer != layer || !(length > 0.0f))
            continue;
        // The mean goes to m_EffectiveSpeed and m_Speed stays as it was, so the next sync starts
        // again from the set speeds and not from its own result.
        state->m_EffectiveSpeed = static_cast<float>(speedSum / weightSum * length);
        state->SetStateTime(timeSum / weightSum * length);
    }
}

// Gives the longest time left among enabled states, over all layers and on one layer. Wrap modes
// other than Default and Once count as endless. With nothing enabled both results are 0, and a
// state past its end cannot push them below 0.
void Animation::RemainingTimes(int32_t layer, float& allLayers, float& onLayer) const
{
    allLayers = 0.0f;
    onLayer = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        float remaining = std::numeric_limits<float>::infinity();
        if (state->m_WrapMode == WrapMode::Default || state->m_WrapMode == WrapMode::Once)
            remaining = state->m_Range.stop - static_cast<float>(state->m_Time);
        allLayers = std::max(allLayers, remaining);
        if (state->m_Layer == layer)
            onLayer = std::max(onLayer, remaining);
    }
}

// Starts queued plays whose fade is at least as long as what is left to play: a fade of 0.3 starts
// with 0.25 remaining and waits with 0.5. A fade of 0 waits for the very end, and behind an
// endless state a finite fade keeps waiting until that state is stopped.
bool Animation::UpdateQueuedPlays()
{
    bool needsSample = false;
    // A negative value means not computed yet, which works because RemainingTimes gives no result
    // below 0. It saves a walk over the states for each further entry on the same layer.
    float allLayers = -1.0f;
    float onLayer = -1.0f;
    int32_t lastLayer = 0;
    bool layerKnown = false;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its fields are passed to CrossFadeState.
        const QueuedPlay play = m_Queue[i];
        const int32_t layer = play.state->m_Layer;
        float remaining = 0.0f;
        if (StopsAllLayers(play.playMode))
        {
            if (allLayers < 0.0f)
            {
                RemainingTimes(layer, allLayers, onLayer);
                lastLayer = layer;
                layerKnown = true;
            }
            remaining = allLayers;
        }
        else
        {
            if (!layerKnown || layer != lastLayer || onLayer < 0.0f)
            {
                RemainingTimes(layer, allLayers, onLayer);
                lastLayer = layer;
                layerKnown = true;
            }
            remaining = onLayer;
        }
        if (play.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFadeState(*play.state, play.fadeLength, play.playMode, false);
            needsSample = true;
            // The play just started changes what remains, so both values are dropped. The next
            // entry is then measured against the new clip, which keeps two queued clips from
            // starting together.
            allLayers = -1.0f;
            onLayer = -1.0f;
        }
        else
            ++i;
    }
    return needsSample;
}

void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    // A queue entry never outlives its state.
    for (size_t i = 0; i < m_Queue.size();)
    {
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + i);
        else
            ++i;
    }
    // A clone made from this state shares its curve array: it lets go of it and the next sample
    // binds anew, so no state keeps the array past its owner.
    if (state->HasFlag(AnimationState::kOwnsCurves) && state->GetCurves() != nullptr)
    {
        for (AnimationState* other : m_States)
        {
            if (other != state && other->GetCurves() == state->GetCurves())
            {
                // This has to happen before the owner is deleted below, while the shared pointer
                // can still be compared.
                other->FreeCurves();
                m_DirtyFlags |= kDirtyBindings;
            }
        }
    }
    m_States.erase(m_States.begin() + index);
    DeleteWithLabel(state, kMemAnimation);
}

void Animation::DeleteAllStates()
{
    // Queue entries point into m_States, so they are dropped before the states are freed.
    m_Queue.clear();
    for (AnimationState* state : m_States)
        DeleteWithLabel(state, kMemAnimation);
    m_States.clear();
    m_Binder.ResetActiveCount();
}

// Orders by layer, highest first, then by name in descending byte order: layer 1 comes before
// layer 0, and "run" before "idle" within a layer. States equal in both keep their relative order.
void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const AnimationState* a, const AnimationState* b)
                     {
                         if (a->m_Layer != b->m_Layer)
                             return a->m_Layer > b->m_Layer;
                         const std::string_view an(a->m_Name.c_str(), a->m_Name.size());
                         const std::string_view bn(b->m_Name.c_str(), b->m_Name.size());
                         return an.compare(bn) > 0;
                     });
}

// Moves the states to the given time and samples when something can be seen to change. Layers are
// synced first so that AdvanceState works from the matched times, and the queue is handled after
// the advance so that the remaining times are those of this frame.
void Animation::AdvanceAnimation(double time)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayerTimes(layer);

    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    bool needsSample = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // Collects the states whose AdvanceState call returned true, as they still need one last
        // sample. Those marked for deletion are left out because the pointers are used after this
        // loop.
        if (state->IsEnabled() && state->AdvanceState(time, this) &&
            !state->HasFlag(AnimationState::kMarkedForDeletion))
            stopped.push_back(state);
        if (state->m_Clip != nullptr && state->IsEnabled() && state->m_Weight > kLegacyWeightEpsilon)
            needsSample = true;
        // Each state's own marks are gathered before a possible deletion and then cleared, so a
        // change is acted on once.
        m_DirtyFlags |= state->m_DirtyMask;
        state->m_DirtyMask = 0;
        if (state->HasFlag(AnimationState::kMarkedForDeletion))
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DeleteState(i);
            m_DirtyFlags |= kDirtyOrder;
            m_Binder.ResetActiveCount();
            // DeleteState has moved the next state into position i, so the index must stay.
            continue;
        }
        ++i;
    }
    if (UpdateQueuedPlays())
        needsSample = true;
    if (!stopped.empty())
    {
        // Stopped states are held in their final sample during SampleAnimation and released right
        // after it, so the last pose is written even if no other state is running. The two calls
        // must stay paired around the sampling.
        for (AnimationState* state : stopped)
            state->FreezeFinalSample();
        needsSample = true;
    }
    // Dirty flags gathered above are kept on this path and are settled by the next sample.
    if (!needsSample)
        return;
    SampleAnimation();
    for (AnimationState* state : stopped)
        state->ThawFinalSample();
}

Transform* Animation::GetRootTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
}

// Settles pending work in a fixed order: lost targets force a rebind, the rebind and the sort
// follow if flagged, and Blend comes last because it reads the bound curves in the sorted order.
void Animation::SampleAnimation()
{
    if (!m_Binder.ValidateTargets())
        m_DirtyFlags |= kDirtyBindings;
    if ((m_DirtyFlags & kDirtyBindings) != 0)
    {
        m_Binder.RebindCurves(GetRootTransform(), m_States.data(), m_States.size());
        m_DirtyFlags &= ~kDirtyBindings;
    }
    if ((m_DirtyFlags & kDirtyOrder) != 0)
    {
        SortStates();
        m_DirtyFlags &= ~kDirtyOrder;
        // The count belongs to the order before the sort, so it is reset whenever positions in
        // m_States change.
        m_Binder.ResetActiveCount();
    }
    m_Binder.Blend(m_States.data(), m_States.size());
}

// ---- Registration and culling ----

void Animation::ReevaluateRegistration()
{
    // Leaves the registry first, so each early return below means not updated, and a change of
    // m_AnimatePhysics moves the component to the other list.
    AnimationUpdateRegistry::Remove(*this);
    AnimationUpdateRegistry* registry = GetAnimationUpdateRegistry();
    GameObject* gameObject = GetGameObjectPtr();
    if (registry == nullptr || gameObject == nullptr)
        return;
    const bool active = GameObjectIsActiveInHierarchy(*gameObject);
    // Outside play, being active is enough: visibility, the enabled flag and the presence of
    // states are not considered.
    if (!GetPlayerLoopIsPlaying())
    {
        if (active)
            registry->Add(*this, AnimationUpdateRegistry::ListKind::Frame);
        return;
    }
    const bool shown = m_Visible || m_CullingType == kCullingAlwaysAnimate;
    if (GetEnabled() && shown && active && !m_States.empty())
        registry->Add(*this, m_AnimatePhysics ? AnimationUpdateRegistry::ListKind::Physics
                                              : AnimationUpdateRegistry::ListKind::Frame);
}

void Animation::OnRendererEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    Animation* self = static_cast<Animation*>(userData);
    switch (kind)
    {
        case kObjectEventBecameVisible:
            self->SetRenderersVisible(true);
            break;
        case kObjectEventBecameInvisible:
            // One renderer going out of view does not settle the matter, since another may still
            // be visible; becoming visible needs no such check.
            self->RecheckRendererVisibility();
            break;
        case kObjectEventWillDestroy:
        {
            auto found = std::find(self->m_Renderers.begin(), self->m_Renderers.end(), sender);
            if (found != self->m_Renderers.end())
            {
                *found = self->m_Renderers.back();
                // The gap is filled with the last element, so the order of m_Renderers carries no
                // meaning.
                self->m_Renderers.pop_back();
            }
            break;
        }
        default:
            break;
    }
}

void Animation::UnregisterRenderers()
{
    for (Renderer* renderer : m_Renderers)
        CallbackListRemove(renderer->GetEventList(), &Animation::OnRendererEvent, this);
    m_Renderers.clear();
}

void Animation::RebuildRendererList()
{
    // Old callbacks are removed first, or renderers found again would report each event twice.
    UnregisterRenderers();
    Transform* root = GetRootTransform();
    if (root != nullptr)
    {
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(root);
        // Walks the hierarchy depth first with an explicit stack, so deep hierarchies do not use
        // up the call stack. The component query yields at most one renderer per game object.
        while (!pending.empty())
        {
            Transform* node = pending.back();
            pending.pop_back();
            Component* found =
                GameObjectQueryComponent(node->GetGameObject(), Renderer::GetClassRuntimeType());
            if (found != nullptr)
            {
                Renderer* renderer = static_cast<Renderer*>(found);
                m_Renderers.push_back(renderer);
                CallbackListAdd(renderer->GetEventList(), &Animation::OnRendererEvent, this);
            }
            // Children in order: pushed in reverse so the first is visited next.
            for (size_t i = node->GetChildrenCount(); i > 0; --i)
                if (Transform* child = node->GetChild(i - 1))
                    pending.push_back(child);
        }
    }
    RecheckRendererVisibility();
}

void Animation::RecheckRendererVisibility()
{
    // With no renderers the result is false, so a playing component culled by renderers is not
    // updated when its hierarchy has none.
    bool visible = false;
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsInScene() && renderer->IsVisible())
            visible = true;
    SetRenderersVisible(visible);
}

void Animation::SetRenderersVisible(bool visible)
{
    m_Visible = visible;
    if (!GetPlayerLoopIsPlaying())
        return;
    const bool wasLinked = GetUpdateNode().IsLinked();
    ReevaluateRegistration();
    // On joining the registry the animation is advanced at once, so the pose does not stay at the
    // time it was culled until the next update.
    if (!wasLinked && GetUpdateNode().IsLinked())
        AdvanceAnimation(CurrentTime());
}

// ---- Object operations ----

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    UnregisterRenderers();
    // Without states there is nothing to cull yet; EnsureStates builds the renderer list when it
    // creates them.
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RebuildRendererList();
    const int32_t bits = static_cast<int32_t>(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // The game's own playing state, not the loop's copy of it: a scene loaded before the first loop
    // iteration (the player's first scene) is played too.
    if ((bits & (1 | 4 | 8)) != 0 && m_PlayAutomatically && gameObject != nullptr &&
        GameObjectIsActiveInHierarchy(*gameObject) && IsPlaying())
        PlayDefaultClip(kPlayStopAll);
}

void Animation::Deactivate(DeactivationMode)
{
    // The behaviour's own step (leaving the registry) is left out on purpose: the stopped states
    // make the frame update do nothing.
    StopAllStates();
    if (!m_Binder.IsEmpty())
    {
        m_Binder.Clear();
        // The binder has lost its bindings, so the next sample must bind again before it blends.
        m_DirtyFlags |= kDirtyBindings;
    }
}

void Animation::MainThreadCleanup()
{
    // States hold plain pointers to their clips, so they are deleted before the owned clips are
    // destroyed below.
    DeleteAllStates();
    m_Binder.Clear();
    AnimationUpdateRegistry::Remove(*this);
    for (const PPtr<AnimationClip>& clip : m_OwnedClips)
        if (AnimationClip* owned = clip.Get())
            DestroyObjectImmediately(owned, true);
    m_OwnedClips.clear();
    Behaviour::MainThreadCleanup();
}
