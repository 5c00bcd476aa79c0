#pragma once
// Samples.FogTour (a MonoBehaviour, in "Samples.dll"): the post-process layer's deferred fog in its
// two forms, then the ambient-only occlusion, each held for `phaseFrames` updates (at least 1) so
// an input script can take a snapshot of each on the player's virtual clock:
//   0 "fog"          the fog over the whole frame, the sky included;
//   1 "fog-noskybox" the fog with the sky (depth at the far plane) left out;
//   2 "ao-ambient-only" as 1, with `occlusionVolume` on (it is off in the other phases): its
//                    occlusion darkens only the ambient light of the deferred camera (which must
//                    render in HDR for that path).
// Each change logs "FogTour phase NAME"; the last phase holds once reached. A null layer is skipped.
// Serialized fields: layer, phaseFrames, occlusionVolume.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kFogTourClassName = "FogTour";
inline constexpr std::int32_t kFogTourPhaseCount = 3;
inline constexpr const char* kFogTourPhases[kFogTourPhaseCount] = {"fog", "fog-noskybox", "ao-ambient-only"};

struct FogTour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FogTour, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/PostProcessing/FogTour.members.inc"
};
} // namespace Samples
