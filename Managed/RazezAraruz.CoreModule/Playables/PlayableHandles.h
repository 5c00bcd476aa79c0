#pragma once
// RazezAraruz.Playables: the value handles of the playable system and the typed wrappers over them.
// A handle is a native address and a version; it owns nothing and is copied freely. Every query or
// change goes to the engine through the internal call of the same name with the suffix "_Injected"
// (the table's slot; the natives are in Runtime/Export), which checks the handle first: a null handle raises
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
#include "ScriptingRuntime/MemberTable.h"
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

struct Playable;

struct PlayableGraph
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableGraph.members.inc"

    // A new graph (not playing, driven by the DSP clock until told otherwise); the engine owns it
    // until Destroy.
    static PlayableGraph Create(scripting::String* name);
    static PlayableGraph Create();
    // U and V: typed playables (anything with GetHandle()).
    template <class U, class V>
    bool Connect(U source, std::int32_t sourceOutputPort, V destination, std::int32_t destinationInputPort)
    {
        return ConnectInternal(source.GetHandle(), sourceOutputPort, destination.GetHandle(),
                               destinationInputPort);
    }
};

struct PlayableHandle
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableHandle.members.inc"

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
};

// Bodies of PlayableHandle's members, inline as before.
inline auto PlayableHandle::get_Null() -> PlayableHandle
{
    return PlayableHandle{nullptr, kNullHandleVersion};
}

inline auto PlayableHandle::GetInput(std::int32_t inputPort) -> PlayableHandle
{
    return GetInputHandle(inputPort);
}

inline auto PlayableHandle::CheckInputBounds(std::int32_t inputIndex) -> bool
{
    return CheckInputBounds(inputIndex, false);
}

inline auto PlayableHandle::CompareVersion(PlayableHandle lhs, PlayableHandle rhs) -> bool
{
    return lhs.m_Pointer == rhs.m_Pointer && lhs.m_Version == rhs.m_Version;
}

inline auto PlayableHandle::op_Equality(PlayableHandle x, PlayableHandle y) -> bool
{
    return CompareVersion(x, y);
}

inline auto PlayableHandle::op_Inequality(PlayableHandle x, PlayableHandle y) -> bool
{
    return !CompareVersion(x, y);
}

inline auto PlayableHandle::Equals(PlayableHandle other) -> bool
{
    return CompareVersion(*this, other);
}

struct PlayableOutputHandle
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutputHandle.members.inc"

    template <class T>
    bool IsPlayableOutputOfType()
    {
        return IsOfClass(scripting::ManagedClassOf<T>::Get());
    }
    bool IsOfClass(scripting::ClassRecord* klass);
};

// Bodies of PlayableOutputHandle's members, inline as before.
inline auto PlayableOutputHandle::get_Null() -> PlayableOutputHandle
{
    return PlayableOutputHandle{nullptr, kNullHandleVersion};
}

inline auto PlayableOutputHandle::CompareVersion(PlayableOutputHandle lhs, PlayableOutputHandle rhs) -> bool
{
    return lhs.m_Pointer == rhs.m_Pointer && lhs.m_Version == rhs.m_Version;
}

inline auto PlayableOutputHandle::op_Equality(PlayableOutputHandle x, PlayableOutputHandle y) -> bool
{
    return CompareVersion(x, y);
}

inline auto PlayableOutputHandle::op_Inequality(PlayableOutputHandle x, PlayableOutputHandle y) -> bool
{
    return !CompareVersion(x, y);
}

inline auto PlayableOutputHandle::Equals(PlayableOutputHandle other) -> bool
{
    return CompareVersion(*this, other);
}

static_assert(sizeof(PlayableGraph) == 16 && sizeof(PlayableHandle) == 16 &&
                  sizeof(PlayableOutputHandle) == 16,
              "handles are the engine's 16-byte records");

// The typed playable of no particular kind.
struct Playable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayable.members.inc"

    // Playable over the null handle.
    static const Playable Null;

    // A new node of the graph with `inputCount` inputs (the count is checked by the engine).
    static Playable Create(PlayableGraph graph, std::int32_t inputCount = 0);
    template <class T>
    bool IsPlayableOfType()
    {
        return m_Handle.IsPlayableOfType<T>();
    }
};

// Bodies of Playable's members, inline as before.
inline auto Playable::get_Null() -> Playable
{
    return Null;
}

inline auto Playable::GetHandle() const -> PlayableHandle
{
    return m_Handle;
}

inline auto Playable::GetPlayableType() -> scripting::SystemType*
{
    return m_Handle.GetPlayableType();
}

inline auto Playable::Equals(Playable other) -> bool
{
    return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
}

struct PlayableOutput
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutput.members.inc"

    static const PlayableOutput Null;

    template <class T>
    bool IsPlayableOutputOfType()
    {
        return m_Handle.IsPlayableOutputOfType<T>();
    }
};

// Bodies of PlayableOutput's members, inline as before.
inline auto PlayableOutput::get_Null() -> PlayableOutput
{
    return Null;
}

inline auto PlayableOutput::GetHandle() const -> PlayableOutputHandle
{
    return m_Handle;
}

inline auto PlayableOutput::GetPlayableOutputType() -> scripting::SystemType*
{
    return m_Handle.GetPlayableOutputType();
}

inline auto PlayableOutput::Equals(PlayableOutput other) -> bool
{
    return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle);
}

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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleFrameData.members.inc"

    EvaluationType get_evaluationType() const
    {
        return (m_Flags & kEvaluate) == 0 ? EvaluationType::Playback : EvaluationType::Evaluate;
    }
};

// Bodies of FrameData's members, inline as before.
inline auto FrameData::get_deltaTime() const -> float
{
    return static_cast<float>(m_DeltaTime);
}

inline auto FrameData::get_effectiveSpeed() const -> float
{
    return m_EffectiveSpeed;
}

inline auto FrameData::get_seekOccurred() const -> bool
{
    return (m_Flags & kSeekOccurred) != 0;
}

inline auto FrameData::get_timeLooped() const -> bool
{
    return (m_Flags & kTimeLooped) != 0;
}

inline auto FrameData::get_timeHeld() const -> bool
{
    return (m_Flags & kTimeHeld) != 0;
}

#pragma pack(pop)
static_assert(sizeof(FrameData) == 44, "the engine's frame record is 44 bytes");

// The experimental module's typed playables and output: only their handles here.
struct CameraPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCameraPlayable.members.inc"
    bool Equals(CameraPlayable other)
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
struct MaterialEffectPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleMaterialEffectPlayable.members.inc"
    bool Equals(MaterialEffectPlayable other)
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
struct TextureMixerPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTextureMixerPlayable.members.inc"
    bool Equals(TextureMixerPlayable other)
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
struct TexturePlayableOutput
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTexturePlayableOutput.members.inc"
};

inline auto CameraPlayable::GetHandle() const -> PlayableHandle
{
    return m_Handle;
}
inline auto MaterialEffectPlayable::GetHandle() const -> PlayableHandle
{
    return m_Handle;
}
inline auto TextureMixerPlayable::GetHandle() const -> PlayableHandle
{
    return m_Handle;
}
inline auto TexturePlayableOutput::GetHandle() const -> PlayableOutputHandle
{
    return m_Handle;
}

// "IPlayable" and "IPlayableOutput": the interfaces every typed playable and output implements (the
// member is GetHandle; C++ callers reach it on the value directly).
struct IPlayable : scripting::Object
{
    SCRIPTING_OBJECT(IPlayable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayable.members.inc"
};
struct IPlayableOutput : scripting::Object
{
    SCRIPTING_OBJECT(IPlayableOutput, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayableOutput.members.inc"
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
