#pragma once
// Samples.EffectTour (a MonoBehaviour, in "Samples.dll"): walks the post-process layer of a camera
// through its passes, one phase at a time, each held for `phaseFrames` updates (at least 1) so an
// input script can take a snapshot of each on the player's virtual clock:
//   0 "grain"    the scene as described: the grain volume alone, the layer's own anti-aliasing;
//   1 "none"     no volume and no anti-aliasing: the layer's chain with no effect;
//   2 "fxaa"     the layer's FXAA (full quality);
//   3 "fxaa-low" FXAA in its reduced quality;
//   4 "custom"   the custom volume alone (the three sample effects at the three injection points);
//   5 "volumes"  the band volume alone: a local volume whose collider the camera is outside of but
//                within its blend distance, so its values blend in part;
//   6 "taa"      no volume, the layer's temporal anti-aliasing (where the device supports it; else
//                the frame of "none");
//   7...         one phase per child of `effectVolumes` (at most kEffectTourMaxEffectPhases), in
//                child order: that child's volumes alone (every volume on the child and under it, so
//                one phase may blend several), named after the child's game object, with no
//                anti-aliasing, the temporal one when the name ends in "-taa", or the morphological
//                one (SMAA) when the name is "smaa" or ends in "-smaa". In the phase of child
//                `panEffect` − 1 (0: none) the layer's transform turns `panDegrees` about the world's
//                up axis each update, and turns back when the phase ends.
// With `effectsOnly` the seven fixed phases are left out: phase 0 is the first child's, and the
// fixed volumes are not touched (a scene without them tours its effect volumes alone).
// Start seeds the engine's shared random state with `randomSeed` (what draws from it, such as the
// dither's offsets, then repeats run to run), makes the layer's transform its blend origin (local
// volumes need one), keeps the layer's described anti-aliasing options for phase 0 and applies
// phase 0;
// the last phase holds once reached. Each change logs "EffectTour phase NAME". Null references
// are skipped, so a scene may leave a volume out.
// Serialized fields: layer, phaseFrames, grainVolume, customVolume, bandVolume, effectVolumes,
// effectsOnly, panEffect, panDegrees, randomSeed (0 unless the scene gives one).
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kEffectTourClassName = "EffectTour";
inline constexpr std::int32_t kEffectTourPhaseCount = 7;
// The most children of `effectVolumes` the tour walks; further children stay as they are.
inline constexpr std::int32_t kEffectTourMaxEffectPhases = 64;
// The fixed phases' names, which are also the snapshots' names of the tour's input script.
inline constexpr const char* kEffectTourPhases[kEffectTourPhaseCount] = {
    "grain", "none", "fxaa", "fxaa-low", "custom", "volumes", "taa"};

struct EffectTour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EffectTour, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/PostProcessing/EffectTour.members.inc"
};
} // namespace Samples
