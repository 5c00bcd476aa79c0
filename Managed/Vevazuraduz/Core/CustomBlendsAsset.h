#pragma once
// Vevazuraduz.CustomBlendsAsset: a persisted asset listing blend definitions for pairs of camera names;
// an entry side holding AnyCameraLabel "(any camera)" matches any camera. Persisted field
// m_CustomBlends ("The array containing explicitly defined blends between two Virtual Cameras"),
// entries of CustomBlendEntry: m_From ("When blending from this camera"), m_To ("When blending to this
// camera"), m_Blend ("Blend curve definition").
//
// FindBlend (from, to, default): the first exact (from, to) entry wins at once; otherwise the last
// any-to-target entry, else the last source-to-any entry, else the last any-to-any entry, else the
// default. Names compare ordinally (case-sensitive); an empty name (a missing camera) never matches a
// named side. A null array or null entry names are no match, never a failure.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct CustomBlendEntry
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CustomBlendEntry.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::CustomBlendEntry)

namespace Vevazuraduz
{
struct CustomBlendsAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(CustomBlendsAsset, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.members.inc"
};

// Ordinal equality of two texts; null equals only null.
bool SameText(const scripting::String* a, const scripting::String* b);
} // namespace Vevazuraduz
