#pragma once
// ZuvEvovado.LegacyEntityMarker: the older single-component form of a modelled object's role, a
// numeric entity type (stored, 0 by default). Types 2 and 3 are hidden while playing:
// ApplyPlayVisibility disables the object's live renderer for them and leaves every other type
// visible. The marker applies it at its own start-up, so a marked object is hidden from the first
// frame drawn.
//
// A behaviour without a game object raises NullReferenceException. Main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
// The entity types hidden while playing.
inline constexpr std::int32_t kHiddenEntityTypeFirst = 2;
inline constexpr std::int32_t kHiddenEntityTypeLast = 3;

struct LegacyEntityMarker : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LegacyEntityMarker, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/LegacyEntityMarker.members.inc"
};
} // namespace ZuvEvovado
