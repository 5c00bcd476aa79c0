#pragma once
// RazezAraruz.Playables.PlayableHandle and PlayableOutputHandle: a node address and its version, the
// layout of the engine's handle records (a 64-bit address, the 32-bit version and padding). IsValid
// asks the engine (Runtime/Definitions/PlayableCalls.h); it never raises.
//
// Threads: main thread (the playable system's own).

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct PlayableHandle
{
    void* m_Handle;
    std::uint32_t m_Version;

    static bool IsValid_Injected(PlayableHandle* self);
    bool IsValid();
};
struct PlayableOutputHandle
{
    void* m_Handle;
    std::uint32_t m_Version;

    static bool IsValid_Injected(PlayableOutputHandle* self);
    bool IsValid();
};
static_assert(sizeof(PlayableHandle) == 16 && sizeof(PlayableOutputHandle) == 16);
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PlayableHandle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PlayableOutputHandle)
