#pragma once
// Playable: the node of a playable graph. Every playable kind derives from it and shares its ports
// (a pooled PlayableConnections block), weights, local time, play state, start delay, lead time and the
// hooks through which a managed script attached to the node is called. A playable is made only by its
// graph (PlayableGraph::CreatePlayable and CreatePlayableOf), which owns it, links it into its playable
// list and destroys it late (deferred destruction); engine code and scripts reach it through HPlayable.
//
// Threads: structure and handle operations on the main thread; during a worker pass the walk changes
// time, delay, play state and flags of the nodes it visits.

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class PlayableGraph;

// Flag bits of Playable::m_Flags.
enum PlayableFlags : uint32_t
{
    kPlayableDestroyed = 0x1,
    kPlayableTimeSet = 0x2,
    kPlayablePropagateSetTime = 0x4,
    kPlayableGraphStartNotified = 0x8,
    kPlayableGraphStopNotified = 0x10,
    kPlayableDone = 0x20,
    kPlayableAdvanced = 0x40,
    kPlayableConnectionsChanged = 0x80,
    kPlayableLooped = 0x100,
    kPlayableHeld = 0x200,
    kPlayablePassthrough = 0x400,
    // Made by PlayableGraph::CreatePlayable: exactly a Playable, so the walk calls its operations
    // directly (no virtual call) and skips the ones that have nothing to do.
    kPlayablePlain = 0x800,
};

// Bits of Playable::m_Locks.
enum PlayableLocks : uint8_t
{
    kPlayableInputsLocked = 1 << 0,  // managed "canChangeInputs" false
    kPlayableWeightsLocked = 1 << 1, // managed "canSetWeights" false
};

// What a playable kind needs beyond the base part: the size of its payload.
struct PlayableTypeDescriptor
{
    const char* name;
    size_t payloadSize;
};

// More inputs or outputs than a script may ask a playable for.
inline constexpr int32_t kMaxPlayablePortCount = 1048576;

class Playable
{
public:
    explicit Playable(PlayableOutputKind outputKind);
    // Returns the connection block to its pool and releases the handle node.
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool CanRunOnWorker() const;
    // False (with the managed ArgumentException raised) for a negative or too large count.
    virtual bool SetInputCount(int32_t count);
    virtual bool SetOutputCount(int32_t count);
    virtual void SetInputWeight(int32_t index, float weight);
    virtual float GetInputWeight(int32_t index) const;
    virtual void PrepareData(PlayableVisit& visit);
    virtual void PrepareFrame(PlayableVisit& visit);
    virtual void SetLeadTime(float leadTime);
    virtual float GetLeadTime() const { return m_LeadTime; }
    // With propagation on, the connected inputs' own times are set too (and their inputs' while they
    // propagate), each node once.
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    // Hands the message to every node that feeds this one, directly or through other inputs, once
    // each in depth-first input order (OnBroadcast of each). The walk keeps its own stack, so a deep
    // chain cannot exhaust the thread's.
    virtual void BroadcastToInputs(int32_t a, int32_t b, int32_t c);
    // What a node does with a broadcast that reaches it: nothing here; kinds that react override it.
    virtual void OnBroadcast(int32_t a, int32_t b, int32_t c);
    virtual void ProcessFrame(int32_t port, const FrameInfo& frame);
    virtual ScriptingClassPtr GetScriptClass() const;
    bool IsOfScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    virtual void OnPausedChanged(bool paused);
    void* GetPayload() { return this + 1; }
    virtual void OnEffectivePlayStateChanged(PlayState state);
    // Graph-stop notification when due, "OnPlayableDestroy", release of the script instance.
    virtual void OnDestroy();
    virtual void AdvanceTime(double delta);
    // The base AdvanceTime (what a plain node's walk calls directly): the local time moves by delta
    // unless it was set this frame, bounded by the duration as the extrapolation says.
    void AdvanceLocalTime(double delta);
    virtual bool SetInputConnection(Playable* input, int32_t index, int32_t sourcePort);
    virtual bool SetOutputConnection(Playable* consumer, int32_t port);
    virtual void DisconnectInput(int32_t index);
    virtual void DisconnectOutput(int32_t port);

    HPlayable GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    // Disconnects input `index` and frees the feeding port of the input it held.
    void Disconnect(int32_t index);
    // Frees every consumer's first input that refers to this node.
    void DisconnectFromOutputs();
    // Frees the port and the consumer's input entry that it feeds (none when the port is free).
    void DisconnectOutputFromConsumer(int32_t port);
    void DisconnectAllInputs();
    int32_t FindInputIndex(const Playable* input) const;

    // Releases the extension the animation module made for this node, then, while a script is
    // attached, has the module make one for (argument, script instance). Without the module the node
    // keeps none.
    void BindExtension(void* argument);
    void* GetExtension() const { return m_Extension; }

    // Attaches (or, with null, detaches) the managed script; resolves its callbacks and, for a class
    // with callbacks, calls "OnPlayableCreate" and keeps the graph off the workers.
    void SetScriptInstance(ScriptingObjectPtr instance);
    ScriptingObjectPtr GetScriptInstance() const;
    bool HasScriptInstance() const { return m_ScriptHandle != kScriptingNoGCHandle; }
    int16_t GetScriptMethodIndex();

    int32_t GetInputCount() const { return static_cast<int32_t>(m_Connections->inputCount); }
    int32_t GetOutputCount() const { return static_cast<int32_t>(m_Connections->outputCount); }
    const PlayableInputEntry& GetInputEntry(int32_t index) const { return m_Connections->inputs[index]; }
    Playable* GetInput(int32_t index) const;
    Playable* GetOutput(int32_t port) const;
    // The handle of the input at index, or the null handle.
    HPlayable GetInputHandle(int32_t index) const;

    void Play();
    void Pause();
    // kDelayed while a delay remains, else the stored state.
    PlayState GetPlayState() const;
    PlayState GetStoredPlayState() const { return m_PlayState; }
    void SetPlayStateRaw(PlayState state) { m_PlayState = state; }
    double GetDelay() const { return m_Delay; }
    void SetDelay(double delay) { m_Delay = delay; }
    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    PlayableExtrapolation GetExtrapolation() const { return static_cast<PlayableExtrapolation>(m_Extrapolation); }
    void SetExtrapolation(PlayableExtrapolation mode) { m_Extrapolation = static_cast<uint8_t>(mode) & 3; }
    void SetPropagateSetTime(bool value);
    void SetTraversalMode(int32_t mode);
    bool IsPassthrough() const { return (m_Flags & kPlayablePassthrough) != 0; }
    bool IsPlain() const { return (m_Flags & kPlayablePlain) != 0; }
    bool IsDestroyed() const { return (m_Flags & kPlayableDestroyed) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = static_cast<uint16_t>(flags); }
    uint8_t GetLocks() const { return m_Locks; }
    void SetLocks(uint8_t locks) { m_Locks = locks & (kPlayableInputsLocked | kPlayableWeightsLocked); }
    PlayableOutputKind GetOutputKind() const { return static_cast<PlayableOutputKind>(m_OutputKind); }
    uint64_t GetLastVisitedFrame() const { return m_LastVisitedFrame; }
    void SetLastVisitedFrame(uint64_t frame) { m_LastVisitedFrame = frame; }
    PlayState GetLastEffectivePlayState() const { return m_LastEffectivePlayState; }
    void SetLastEffectivePlayState(PlayState state) { m_LastEffectivePlayState = state; }
    const PlayableTypeDescriptor* GetTypeDescriptor() const { return m_TypeDescriptor; }
    // The tag a module gives the kinds it derives (0 for none), set once at construction so that the
    // module's code tells its kinds apart without a type query; this class never reads it.
    uint8_t GetKindTag() const { return m_KindTag; }

    // The graph's links (its playable list, in creation order).
    Playable* m_ListPrev = nullptr;
    Playable* m_ListNext = nullptr;

protected:
    // Port changes: the node's connections-changed flag and the graph's root cache.
    void MarkConnectionsChanged();
    // This node's part of SetTime (previous time, time, the time-set flag); propagation sets the
    // inputs' own time through it.
    void SetOwnTime(double time);
    void ReleaseExtension();
    void SetKindTag(uint8_t tag) { m_KindTag = tag; }

private:
    friend class PlayableGraph;

    // What the walk reads of every node comes first (with the virtual table pointer and the list
    // links, the first cache line); the small fields are packed together so that a node is 128 bytes
    // and, with its first connection block, 256.
    PlayableConnections* m_Connections;
    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Delay = 0.0;
    double m_Time = 0.0;
    double m_Speed = 1.0;
    uint16_t m_Flags = kPlayableConnectionsChanged; // PlayableFlags (12 bits)
    int16_t m_ScriptMethodIndex = 0;
    float m_LeadTime = 0.0f;
    // The attached script's strong GC handle (kScriptingNoGCHandle while none): the handle keeps the
    // object, and the runtime's handle table gives it back, so no object pointer is cached beside it.
    int32_t m_ScriptHandle = kScriptingNoGCHandle;
    PlayState m_PlayState = PlayState::kPlaying;
    PlayState m_LastEffectivePlayState = static_cast<PlayState>(-1);
    uint8_t m_KindTag = 0;
    uint8_t m_OutputKind : 2;                                                     // PlayableOutputKind
    uint8_t m_Extrapolation : 2 = static_cast<uint8_t>(PlayableExtrapolation::kNone); // PlayableExtrapolation
    uint8_t m_Locks : 2 = 0;                                                      // PlayableLocks
    double m_Duration = DBL_MAX;
    double m_PreviousTime = 0.0;
    void* m_Extension = nullptr;
    HandleNode* m_HandleNode = nullptr;
    const PlayableTypeDescriptor* m_TypeDescriptor = nullptr;
    PlayableGraph* m_Graph = nullptr;
};

inline void Playable::AdvanceLocalTime(double delta)
{
    m_Flags &= ~(kPlayableLooped | kPlayableHeld);
    if ((m_Flags & kPlayableTimeSet) == 0)
    {
        m_PreviousTime = m_Time;
        if (GetExtrapolation() == PlayableExtrapolation::kNone)
        {
            const double advanced = m_Time + delta;
            m_Time = advanced < m_Duration ? advanced : m_Duration;
            if (std::fabs(m_Time - m_Duration) <= 1e-30)
                m_Flags |= kPlayableDone;
        }
        else
        {
            double next = m_Time + delta;
            if (GetExtrapolation() == PlayableExtrapolation::kHold)
            {
                if (next > m_Duration)
                    next = m_Duration;
                if (next == m_Duration)
                    m_Flags |= kPlayableHeld;
            }
            else
            {
                if (next >= m_Duration)
                    next = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(next, m_Duration);
                if (next <= m_Time)
                    m_Flags |= kPlayableLooped;
            }
            m_Time = next;
        }
    }
    if ((m_Flags & kPlayableTimeSet) == 0)
        m_Flags |= kPlayableAdvanced;
    else
        m_Flags &= ~kPlayableAdvanced;
    m_Flags &= ~kPlayableTimeSet;
}
