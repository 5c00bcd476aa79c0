#pragma once
// Vevazuraduz.BlendDefinition: how a change of camera happens, a curve style and a duration. Persisted
// fields in order: m_Style, m_Time (seconds), m_CustomCurve (the curve of Custom); the first two carry
// their inspector help texts (BlendDefinition.members.inc).
//
// BlendCurve answers Custom's curve (an ease-in-out made and kept on first use when there is none),
// or the shared standard curve of styles 0..6 (none for Cut: the change is a cut). The standard
// curves are built once into a class-wide table of seven slots (slot 0 empty) and never changed. A
// style outside 0..7 (from data the builder did not check) raises ArgumentOutOfRangeException naming
// the style, so the caller's frame fails loudly instead of blending on a guessed curve.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vevazuraduz
{
enum class BlendStyle : std::int32_t
{
    Cut = 0,
    FlatBothEnds = 1,
    FlatEnd = 2,
    FlatStart = 3,
    FlatStartSteepEnd = 4,
    SteepStartFlatEnd = 5,
    Linear = 6,
    Custom = 7,
};
inline constexpr std::int32_t kBlendStyleCount = 8;
// The in- or out-tangent of a steep curve end.
inline constexpr float kSteepTangent = 1.5708f;

struct BlendDefinitionStatics
{
    scripting::Array* s_StandardCurves; // seven AnimationCurve slots, made on first use
};

struct BlendDefinition
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/BlendDefinition.members.inc"
};

// The standard curve of a style 1..6 (the shared table's slot; none for other values).
RazezAraruz::AnimationCurve* StandardBlendCurve(std::int32_t style);
// The error text of a style outside 0..7.
const char* BlendStyleRangeMessage();
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BlendStyle)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BlendDefinition)
