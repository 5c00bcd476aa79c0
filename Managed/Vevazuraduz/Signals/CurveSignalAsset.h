#pragma once
// Vevazuraduz.CurveSignalAsset: a raw impulse signal drawn by hand. Three animation curves give the
// position offset along X, Y and Z against seconds since the signal's start; the rotation is always
// the identity. The duration is the longest span of the three curves (last key's time minus first
// key's time; 0 for a missing curve or one with fewer than two keys), so an asset without curves is
// an endless signal that always answers the zero offset. A curve is evaluated at absolute times by
// the engine's own rule (its wrap settings beyond the keys); a missing or keyless curve gives 0.
//
// Also here: InlineAssetAttribute, the field marker the editing tools use on fields that hold such an
// asset; it stores one flag and the run-time code never reads it.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Signals/SignalAsset.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace Vevazuraduz
{
struct InlineAssetAttribute : RazezAraruz::PropertyAttribute
{
    SCRIPTING_OBJECT(InlineAssetAttribute, RazezAraruz::PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/InlineAssetAttribute.members.inc"
};

struct CurveSignalAsset : SignalAsset
{
    SCRIPTING_OBJECT(CurveSignalAsset, SignalAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.members.inc"
};
} // namespace Vevazuraduz
