#pragma once
// Samples.WebXRProbe (a MonoBehaviour, in "Samples.dll"): the web, JSON and image services a
// headset scene uses, each answer logged as one "WebXRProbe " line so a played run shows them in
// order.
//
// At Start it sends two GETs: `address` + "/redirect/2/probe.png" (the server answers two
// redirects, then the PNG) and `address` + "/settings.json". Each Update then steps on, one step
// at a time so the log's order does not hang on which answer comes first:
//   1. the image: its response code, error and byte count; the bytes are loaded into `target`
//      (ImageConversion.LoadImage), its size and format logged;
//   2. the settings: read with JsonUtility.FromJson into a Samples.WebXRSettings and logged, then
//      written back with ToJson and POSTed to `address` + "/echo";
//   3. the echo: read with FromJson again and compared field by field with what was sent;
//   4. `target` encoded as PNG and POSTed to "/echo"; the bytes that come back are compared with
//      those sent, and loaded back to check the size.
// A request that fails (network or HTTP error) is logged with its error and ends the run early:
// the probe logs "WebXRProbe failed at STEP" and quits. Then it logs "done" and quits; with
// `readyScene` above 0 it loads that scene instead (a script can wait for it), and with
// `stayWhenDone` it goes on running. What has not answered by the `giveUpAfterUpdates`-th Update
// (0: 6000) is logged as not done and the probe quits, so a server that never answers cannot hold
// the player. OnDestroy disposes the requests (a running one is aborted).
//
// Samples.WebXRSettings: the serializable record of the settings (title, count, scale).
//
// Linking: registered from static initialisers like the other samples (area ManagedServicesSamples).
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kWebXRProbeClassName = "WebXRProbe";
inline constexpr const char* kWebXRSettingsClassName = "WebXRSettings";
inline constexpr std::int32_t kWebXRProbeDefaultGiveUp = 6000;

struct WebXRSettings : scripting::Object
{
    SCRIPTING_OBJECT(WebXRSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Services/WebXRSettings.members.inc"
};

struct WebXRProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WebXRProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Services/WebXRProbe.members.inc"
};
} // namespace Samples
