#pragma once
// Samples.ShowroomProbe (a MonoBehaviour, in "Samples.dll"): the showroom's script, which drives the
// post-processing stack from the game's other services and logs each answer as one "ShowroomProbe "
// line. Frames are counted in Updates from Start, and the fade in Time.deltaTime, so a run on the
// virtual clock repeats frame for frame.
//
// At Start:
//   - grading: `gradingFile` (a file the data builder copies into the data folder; empty: none) is
//     read through WWW("file://" + Application.streamingAssetsPath + "/" + name), a local read the request waits
//     for, and given to JsonUtility.FromJson as a Samples.ShowroomGrading; its temperature, tint,
//     postExposure, saturation and contrast go into the global volume's ColorGrading (each
//     overridden) and the values read are logged. A missing file, a read error, JSON that does not
//     parse or a profile without ColorGrading is logged as "grading not applied: WHY" and leaves
//     the grading as described.
//   - dirt: `lensDirt` (a texture; null: none) goes into the global volume's Bloom.lensDirt
//     (overridden), a texture value the stored settings do not carry.
// Each Update:
//   - focus: a ray from the centre of the main camera's pixel rectangle (ScreenPointToRay), cast
//     with Physics.Raycast up to `maxFocusDistance` (0 or less: 100 m), trigger colliders ignored;
//     a hit's distance is written into the local volume's DepthOfField.focusPointDistance through
//     TryFindSettings<DepthOfField> (overridden) and shown in `focusText` as "focus 3.42 m" (two
//     decimals); no hit leaves both as they are;
//   - fade: `fade`'s alpha is the time since Start over `fadeSeconds` (0 or less: 1 s), at most 1;
//   - sparks: at Update `sparkFrame` (0 or less: 60) the particle system emits `sparkCount` (0 or
//     less: 50) particles, logged; its seed is the stored one (the probe turns the automatic seed
//     off at Start, so a replay emits the same sparks) and their start colour `sparkColor`, set in
//     the main module at Start (a colour above 1 that the HDR camera keeps for bloom);
//   - the end: at Update `endFrame` (0 or less: none) a coroutine waits for the end of the frame and
//     then reads the screen back into a Texture2D (ReadPixels), encodes it with
//     ImageConversion.EncodeToPNG, writes the bytes to Application.persistentDataPath +
//     "/showroom.png" (System.IO.FileStream) and logs the size (in batch mode, where nothing is
//     drawn, it says so and reads nothing back); then it sends the custom event
//     `eventName` through AnalyticsGateway.Send and reports the score (the frame count) to `board`
//     through SocialAccess.ReportScore, logging the status and the answer.
// Null references are skipped (each logged once at Start), so a scene may leave a part out.
//
// Linking: registered from static initialisers like the other samples (area ManagedShowroomSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>
#include <string>

#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kShowroomProbeClassName = "ShowroomProbe";
inline constexpr const char* kShowroomGradingClassName = "ShowroomGrading";
inline constexpr std::int32_t kShowroomDefaultSparkFrame = 60;
inline constexpr std::int32_t kShowroomDefaultSparkCount = 50;
inline constexpr float kShowroomDefaultFadeSeconds = 1.0f;
inline constexpr float kShowroomDefaultFocusDistance = 100.0f;
inline constexpr const char* kShowroomFrameFile = "showroom.png";
// The focus text's form (the distance in metres, two decimals).
inline constexpr const char* kShowroomFocusFormat = "focus %.2f m";

// The grading values read from the file.
struct ShowroomGrading : scripting::Object
{
    SCRIPTING_OBJECT(ShowroomGrading, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Showroom/ShowroomGrading.members.inc"
};

struct ShowroomProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ShowroomProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Showroom/ShowroomProbe.members.inc"
};

// The iterator enumerator a compiler makes for the end's coroutine: yields WaitForEndOfFrame once,
// then calls the owner's Finish.
struct ShowroomEndOfFrame : scripting::Object
{
    SCRIPTING_OBJECT(ShowroomEndOfFrame, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Showroom/ShowroomEndOfFrame.members.inc"
};

inline scripting::Object* ShowroomEndOfFrame::GetCurrent()
{
    return m_Current;
}

// The focus text for a distance: kShowroomFocusFormat.
std::string ShowroomFocusText(float distance);
} // namespace Samples
