#pragma once
// One clip played by a legacy animation component: its unwrapped and wrapped time, its weight and
// fade, the automatic stop at the end of a non-looping clip, and the cursor into the clip's event
// list that fires the events an update passes. The component creates, initialises, advances and
// deletes its states; it reads and writes their fields directly and collects m_DirtyMask each frame.
//
// Event walks: an update moves the wrapped time from its old to its new value through the clip's
// events in the direction of play (each wrap mode's walks are in AdvanceState). An event handler may
// re-time, rewind or stop the state: the walk then ends, the rest of that update's events do not
// fire, and the time the handler set wins.
//
// A clip of empty range (stop <= start) cannot wrap: Loop and PingPong hold such a state at the
// range start and fire none of its events, where the wrapping arithmetic would divide by zero.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Component;
class Transform;

// The legacy wrap modes (a clip's and a state's m_WrapMode). Other stored values are kept as they
// are and treated as unknown.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

// Where the state's event cursor stands (see FireEventsInRange).
enum class EventCursorState : uint8_t
{
    Valid = 0,     // m_EventIndex can be used
    NeedsSeek = 1, // find the index again from the wrapped time before use
    Exhausted = 2, // nothing lies ahead in the last seek direction
    Resting = 3,   // resting on the event just fired (the speed turned to zero in its handler)
};

// The time inside [start, stop) that the wrap mode gives t (see the .cpp for each mode).
float WrapTime(float t, float start, float stop, WrapMode mode);

class AnimationState
{
public:
    // Flag bits of m_Flags.
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueuedClone = 0x8,
        kOwnsCurves = 0x10,
        kEndFadeStarted = 0x20,
        kMarkedForDeletion = 0x40,
        kHasEvents = 0x80,
        kClone = 0x100,
        kCursorShift = 9, // two bits: EventCursorState
        kCursorMask = 0x600,
    };
    // m_DirtyMask bits.
    enum DirtyBits : int32_t
    {
        kDirtyBindings = 1,
        kDirtyOrder = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void InitState(const char* name, AnimationClip* clip, double globalTime, WrapMode wrapMode, bool clone);

    // Enabling a disabled state restarts its clock at the time manager's current time, so that the
    // time it was disabled does not count.
    void SetStateEnabled(bool enabled);
    bool IsEnabled() const { return HasFlag(kEnabled); }
    void FadeStateTo(float target, float length, bool stopWhenFaded);
    void SetStateWeight(float weight, bool stopWhenFaded);
    void SetStateFadeOutLength(float length) { m_FadeOutLength = length; }
    // Disables and rewinds; an enabled queued clone is marked for deletion.
    void StopState();
    void SetStateTime(double time);
    void SetStateWrapMode(WrapMode mode);
    // Advances to the global time (seconds), firing the events passed on the owner's game object
    // (without an owner the event cursor moves on and nothing is called). True when the state stopped itself
    // at the end of a fade in this call.
    bool AdvanceState(double globalTime, Component* owner);
    // One more sample of a stopped state at its final time, and back.
    void FreezeFinalSample();
    void ThawFinalSample();
    // True when the state animates the transform (see the mixing set below).
    bool StateMixesTransform(Transform& transform) const;
    // The mixing set: empty means every transform. A recursive entry covers the transform's subtree.
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    size_t GetMixingTransformCount() const { return m_MixingTransforms.size(); }

    // The curve array: one curve pointer per bound target of the component, owned or shared with
    // another state. Allocating gives n null pointers.
    void AllocateCurves(size_t count);
    void ShareCurves(const AnimationState& other);
    void FreeCurves();
    const void** GetCurves() const { return m_Curves; }
    size_t GetCurveCount() const { return m_CurveCount; }

    // Walks the clip's events from the cursor to endTime (inclusive) in the direction and fires each
    // at the owner's scripts. The origin (clip time, state time, mirrored) places m_Time when a
    // handler reversed the state's direction without re-timing it. False when a handler re-timed the
    // state (the walk stopped there).
    bool FireEventsInRange(Component* owner, float endTime, bool forward, float originClipTime,
                           double originStateTime, bool mirrored);

    // The managed AnimationState for this state, made on first request (null without the managed
    // class). The state keeps it until it is deleted, which clears the wrapper's pointer.
    ScriptingObjectPtr GetManagedState();

    EventCursorState GetEventCursorState() const
    {
        return static_cast<EventCursorState>((m_Flags & kCursorMask) >> kCursorShift);
    }
    void SetEventCursorState(EventCursorState state)
    {
        m_Flags =
            static_cast<uint16_t>((m_Flags & ~kCursorMask) | (static_cast<uint16_t>(state) << kCursorShift));
    }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on)
    {
        m_Flags = static_cast<uint16_t>(on ? (m_Flags | flag) : (m_Flags & ~flag));
    }
    // The clip's list of states links through this; the list's entries point back at the state.
    AnimationStateLink& GetClipLink() { return m_ClipLink; }

    // The clip-change notification (installed with the legacy animation runtime): a changed clip's
    // states re-read its range and events; a destroyed clip's states lose it and the list empties.
    static void ClipChanged(AnimationClip* clip, AnimationStateList& states);

    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f; // layer synchronisation may overwrite it
    float m_StopTime = 0.0f;       // unwrapped time at which a non-looping state ends
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 0;
    WrapMode m_WrapMode = WrapMode::Default;
    int32_t m_BlendMode = 0; // 0 blend, 1 additive
    float m_FadeSpeed = 0.0f;
    float m_FinalWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    AnimationClipRange m_Range{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    core::string m_Name{kMemAnimation};
    core::string m_ParentName{kMemAnimation};

private:
    struct MixingTransform
    {
        PPtr<Transform> transform;
        bool recursive = false;
    };

    // A fade step of dt seconds; true when it stopped the state.
    bool FadeStep(float dt, bool immediate);
    // The event part of an update: the time moved by dt; walks per wrap mode; the new wrapped time.
    void AdvanceTime(float dt, Component* owner);
    void AdvancePingPong(double previousTime, bool walkEvents, Component* owner, float wrapped);
    // Walk inside the current half cycle of a ping-pong to the wrapped time.
    bool WalkHalfCycle(Component* owner, float wrapped, bool forward);
    void SeekEvent(bool forward);

    ScriptingGCHandle m_ManagedHandle;
    const void** m_Curves = nullptr;
    size_t m_CurveCount = 0;
    AnimationStateLink m_ClipLink;
    dynamic_array<MixingTransform> m_MixingTransforms{kMemAnimation};
    bool m_WalkRetimed = false; // a walk of the running update was stopped by its handler
};
