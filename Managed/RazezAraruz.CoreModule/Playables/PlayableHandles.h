#pragma once
// RazezAraruz.Playables: the value handles of the playable system and the typed wrappers over them.
// A handle is a native address and a version; it owns nothing and is copied freely. Every query or
// change goes to the engine through the internal call of the same name with the suffix "_Injected"
// (Runtime/Definitions/PlayableCalls.h), which checks the handle first: a null handle raises
// NullReferenceException (ArgumentNullException for playables), a stale one ArgumentException, and
// IsValid never raises. Equality and hashing never ask the engine: two handles are equal exactly
// when both words are.
//
// PlayableGraph, PlayableHandle, PlayableOutputHandle, Playable, PlayableOutput and FrameData are
// value types laid out as the engine's records (16-byte handles, a 44-byte frame record).
//
// Threads: main thread (scripts and behaviour callbacks).

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Object;

namespace Playables
{
// The null handle's version (its address is null).
inline constexpr std::uint32_t kNullHandleVersion = 0xFFFFFFFFu;

enum class PlayState : std::int32_t
{
    Paused = 0,
    Playing = 1,
    Delayed = 2,
};

enum class PlayableTraversalMode : std::int32_t
{
    Mix = 0,
    Passthrough = 1,
};

// How a graph's time advances.
enum class DirectorUpdateMode : std::int32_t
{
    DSPClock = 0,
    GameTime = 1,
    UnscaledGameTime = 2,
    Manual = 3,
};

struct PlayableHandle;
struct PlayableOutputHandle;

struct PlayableGraph
{
    void* m_Pointer;
    std::uint32_t m_Version;

    // A new graph (not playing, driven by the DSP clock until told otherwise); the engine owns it
    // until Destroy.
    static PlayableGraph Create(scripting::String* name);
    static PlayableGraph Create();
    void Destroy();
    void Play();
    void Stop();
    void SetTimeUpdateMode(DirectorUpdateMode mode);

    bool IsValid();
    bool IsPlaying();
    scripting::Object* GetResolver();
    std::int32_t GetPlayableCount();
    std::int32_t GetRootPlayableCount();
    PlayableHandle CreatePlayableHandle();
    bool CreateScriptOutputInternal(scripting::String* name, PlayableOutputHandle& handle);
    PlayableHandle GetRootPlayableInternal(std::int32_t index);
    bool ConnectInternal(PlayableHandle source, std::int32_t sourceOutputPort, PlayableHandle destination,
                         std::int32_t destinationInputPort);
    struct Playable GetRootPlayable(std::int32_t index);
    // U and V: typed playables (anything with GetHandle()).
    template <class U, class V>
    bool Connect(U source, std::int32_t sourceOutputPort, V destination, std::int32_t destinationInputPort)
    {
        return ConnectInternal(source.GetHandle(), sourceOutputPort, destination.GetHandle(),
                               destinationInputPort);
    }

    static bool IsValid_Injected(PlayableGraph* self);
    static bool IsPlaying_Injected(PlayableGraph* self);
    static scripting::Object* GetResolver_Injected(PlayableGraph* self);
    static std::int32_t GetPlayableCount_Injected(PlayableGraph* self);
    static std::int32_t GetRootPlayableCount_Injected(PlayableGraph* self);
    static bool CreatePlayableHandle_Injected(PlayableGraph* self, PlayableHandle* handle);
    static bool CreateScriptOutputInternal_Injected(PlayableGraph* self, scripting::String* name,
                                                    PlayableOutputHandle* handle);
    static void GetRootPlayableInternal_Injected(PlayableGraph* self, std::int32_t index,
                                                 PlayableHandle* handle);
    static bool ConnectInternal_Injected(PlayableGraph* self, PlayableHandle* source,
                                         std::int32_t sourceOutputPort, PlayableHandle* destination,
                                         std::int32_t destinationInputPort);
};

struct PlayableHandle
{
    void* m_Pointer;
    std::uint32_t m_Version;

    // (null, 0xFFFFFFFF), a new value each time.
    static PlayableHandle get_Null() { return PlayableHandle{nullptr, kNullHandleVersion}; }

    bool IsValid();
    scripting::SystemType* GetPlayableType();
    void SetScriptInstance(scripting::Object* instance);
    scripting::Object* GetScriptInstance();
    PlayState GetPlayState();
    void Play();
    void Pause();
    void SetSpeed(double speed);
    double GetTime();
    void SetTime(double time);
    double GetDuration();
    void SetDuration(double duration);
    void SetPropagateSetTime(bool value);
    PlayableGraph GetGraph();
    std::int32_t GetInputCount();
    void SetInputCount(std::int32_t count);
    void SetInputWeight(PlayableHandle input, float weight);
    double GetPreviousTime();
    void SetTraversalMode(PlayableTraversalMode mode);
    PlayableHandle GetInputHandle(std::int32_t index);
    void SetInputWeightFromIndex(std::int32_t index, float weight);
    float GetInputWeightFromIndex(std::int32_t index);
    // The start delay, in the parent's time.
    void SetDelay(double delay);
    double GetDelay();

    PlayableHandle GetInput(std::int32_t inputPort) { return GetInputHandle(inputPort); }
    // With the bounds check; raises IndexOutOfRangeException before the engine changes anything.
    bool SetInputWeight(std::int32_t inputIndex, float weight);
    float GetInputWeight(std::int32_t inputIndex);
    // -1 with acceptAny passes without asking the engine; a negative index or one not below the input
    // count raises IndexOutOfRangeException; true otherwise.
    bool CheckInputBounds(std::int32_t inputIndex, bool acceptAny);
    bool CheckInputBounds(std::int32_t inputIndex) { return CheckInputBounds(inputIndex, false); }

    static bool CompareVersion(PlayableHandle lhs, PlayableHandle rhs)
    {
        return lhs.m_Pointer == rhs.m_Pointer && lhs.m_Version == rhs.m_Version;
    }
    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return CompareVersion(x, y); }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !CompareVersion(x, y); }
    bool Equals(PlayableHandle other) { return CompareVersion(*this, other); }
    // False for null and for a box of any class but exactly PlayableHandle.
    bool EqualsObject(scripting::Object* other);
    // The pointer's 32-bit hash XOR the version.
    std::int32_t GetHashCode();

    // Reference identity of the node's type with T's (no derived types).
    template <class T>
    bool IsPlayableOfType()
    {
        return IsOfClass(scripting::ManagedClassOf<T>::Get());
    }
    bool IsOfClass(scripting::ClassRecord* klass);
    // Null for an invalid handle or a node without script instance; an instance that is not a T
    // raises InvalidCastException naming both classes.
    template <class T>
    T* GetObject()
    {
        return static_cast<T*>(GetObjectOfClass(scripting::ManagedClassOf<T>::Get()));
    }
    scripting::Object* GetObjectOfClass(scripting::ClassRecord* klass);

    static bool IsValid_Injected(PlayableHandle* self);
    static scripting::SystemType* GetPlayableType_Injected(PlayableHandle* self);
    static void SetScriptInstance_Injected(PlayableHandle* self, scripting::Object* instance);
    static scripting::Object* GetScriptInstance_Injected(PlayableHandle* self);
    static PlayState GetPlayState_Injected(PlayableHandle* self);
    static void Play_Injected(PlayableHandle* self);
    static void Pause_Injected(PlayableHandle* self);
    static void SetSpeed_Injected(PlayableHandle* self, double speed);
    static double GetTime_Injected(PlayableHandle* self);
    static void SetTime_Injected(PlayableHandle* self, double time);
    static double GetDuration_Injected(PlayableHandle* self);
    static void SetDuration_Injected(PlayableHandle* self, double duration);
    static void SetPropagateSetTime_Injected(PlayableHandle* self, bool value);
    static void GetGraph_Injected(PlayableHandle* self, PlayableGraph* graph);
    static std::int32_t GetInputCount_Injected(PlayableHandle* self);
    static void SetInputCount_Injected(PlayableHandle* self, std::int32_t count);
    static void SetInputWeight_Injected(PlayableHandle* self, PlayableHandle* input, float weight);
    static double GetPreviousTime_Injected(PlayableHandle* self);
    static void SetTraversalMode_Injected(PlayableHandle* self, PlayableTraversalMode mode);
    static void GetInputHandle_Injected(PlayableHandle* self, std::int32_t index, PlayableHandle* handle);
    static void SetInputWeightFromIndex_Injected(PlayableHandle* self, std::int32_t index, float weight);
    static float GetInputWeightFromIndex_Injected(PlayableHandle* self, std::int32_t index);
    static void SetDelay_Injected(PlayableHandle* self, double delay);
    static double GetDelay_Injected(PlayableHandle* self);
};

struct PlayableOutputHandle
{
    void* m_Pointer;
    std::uint32_t m_Version;

    static PlayableOutputHandle get_Null() { return PlayableOutputHandle{nullptr, kNullHandleVersion}; }

    bool IsValid();
    scripting::SystemType* GetPlayableOutputType();
    void SetReferenceObject(RazezAraruz::Object* target);
    PlayableHandle GetSourcePlayable();
    void SetSourcePlayable(PlayableHandle target);
    std::int32_t GetSourceOutputPort();
    void SetSourceOutputPort(std::int32_t port);
    void SetWeight(float weight);

    static bool CompareVersion(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
    {
        return lhs.m_Pointer == rhs.m_Pointer && lhs.m_Version == rhs.m_Version;
    }
    static bool op_Equality(PlayableOutputHandle x, PlayableOutputHandle y) { return CompareVersion(x, y); }
    static bool op_Inequality(PlayableOutputHandle x, PlayableOutputHandle y)
    {
        return !CompareVersion(x, y);
    }
    bool Equals(PlayableOutputHandle other) { return CompareVersion(*this, other); }
    bool EqualsObject(scripting::Object* other);
    std::int32_t GetHashCode();

    template <class T>
    bool IsPlayableOutputOfType()
    {
        return IsOfClass(scripting::ManagedClassOf<T>::Get());
    }
    bool IsOfClass(scripting::ClassRecord* klass);

    static bool IsValid_Injected(PlayableOutputHandle* self);
    static scripting::SystemType* GetPlayableOutputType_Injected(PlayableOutputHandle* self);
    static void SetReferenceObject_Injected(PlayableOutputHandle* self, RazezAraruz::Object* target);
    static void GetSourcePlayable_Injected(PlayableOutputHandle* self, PlayableHandle* handle);
    static void SetSourcePlayable_Injected(PlayableOutputHandle* self, PlayableHandle* target);
    static std::int32_t GetSourceOutputPort_Injected(PlayableOutputHandle* self);
    static void SetSourceOutputPort_Injected(PlayableOutputHandle* self, std::int32_t port);
    static void SetWeight_Injected(PlayableOutputHandle* self, float weight);
};
static_assert(sizeof(PlayableGraph) == 16 && sizeof(PlayableHandle) == 16 &&
                  sizeof(PlayableOutputHandle) == 16,
              "handles are the engine's 16-byte records");

// The typed playable of no particular kind.
struct Playable
{
    PlayableHandle m_Handle;

    // Playable over the null handle.
    static const Playable Null;
    static Playable get_Null() { return Null; }

    // A new node of the graph with `inputCount` inputs (the count is checked by the engine).
    static Playable Create(PlayableGraph graph, std::int32_t inputCount = 0);
    PlayableHandle GetHandle() const { return m_Handle; }
    scripting::SystemType* GetPlayableType() { return m_Handle.GetPlayableType(); }
    bool Equals(Playable other) { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
    template <class T>
    bool IsPlayableOfType()
    {
        return m_Handle.IsPlayableOfType<T>();
    }
};

struct PlayableOutput
{
    PlayableOutputHandle m_Handle;

    static const PlayableOutput Null;
    static PlayableOutput get_Null() { return Null; }

    PlayableOutputHandle GetHandle() const { return m_Handle; }
    scripting::SystemType* GetPlayableOutputType() { return m_Handle.GetPlayableOutputType(); }
    bool Equals(PlayableOutput other)
    {
        return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle);
    }
    template <class T>
    bool IsPlayableOutputOfType()
    {
        return m_Handle.IsPlayableOutputOfType<T>();
    }
};

// The record the engine hands to behaviour callbacks; scripts only read it.
#pragma pack(push, 4)
struct FrameData
{
    enum Flags : std::uint32_t
    {
        kEvaluate = 1u << 0,
        kSeekOccurred = 1u << 1,
        kTimeLooped = 1u << 2,
        kTimeHeld = 1u << 3,
    };
    enum class EvaluationType : std::int32_t
    {
        Evaluate = 0,
        Playback = 1,
    };

    std::uint64_t m_FrameID;
    double m_DeltaTime;
    float m_Weight;
    float m_EffectiveWeight;
    double m_EffectiveParentDelay;
    float m_EffectiveParentSpeed;
    float m_EffectiveSpeed;
    std::uint32_t m_Flags;

    float get_deltaTime() const { return static_cast<float>(m_DeltaTime); }
    float get_effectiveSpeed() const { return m_EffectiveSpeed; }
    EvaluationType get_evaluationType() const
    {
        return (m_Flags & kEvaluate) == 0 ? EvaluationType::Playback : EvaluationType::Evaluate;
    }
    bool get_seekOccurred() const { return (m_Flags & kSeekOccurred) != 0; }
    bool get_timeLooped() const { return (m_Flags & kTimeLooped) != 0; }
    bool get_timeHeld() const { return (m_Flags & kTimeHeld) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(FrameData) == 44, "the engine's frame record is 44 bytes");

// The experimental module's typed playables and output: only their handles here.
struct CameraPlayable
{
    PlayableHandle m_Handle;
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(CameraPlayable other) { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
};
struct MaterialEffectPlayable
{
    PlayableHandle m_Handle;
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(MaterialEffectPlayable other)
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
struct TextureMixerPlayable
{
    PlayableHandle m_Handle;
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(TextureMixerPlayable other)
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
struct TexturePlayableOutput
{
    PlayableOutputHandle m_Handle;
    PlayableOutputHandle GetHandle() const { return m_Handle; }
};

// "IPlayable" and "IPlayableOutput": the interfaces every typed playable and output implements (the
// member is GetHandle; C++ callers reach it on the value directly).
struct IPlayable : scripting::Object
{
    SCRIPTING_OBJECT(IPlayable, scripting::Object)
};
struct IPlayableOutput : scripting::Object
{
    SCRIPTING_OBJECT(IPlayableOutput, scripting::Object)
};
} // namespace Playables

// The names the rest of the module uses.
using Playables::PlayableHandle;
using Playables::PlayableOutputHandle;
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableGraph)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableHandle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableOutputHandle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::Playable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableOutput)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::FrameData)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayState)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableTraversalMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::DirectorUpdateMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::CameraPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::MaterialEffectPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::TextureMixerPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::TexturePlayableOutput)
