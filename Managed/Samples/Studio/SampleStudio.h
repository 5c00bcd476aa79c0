#pragma once
// Samples.Studio (a MonoBehaviour, in "Samples.dll"): furnishes the realtime-GI room with pieces
// made by the modelling package's generators and, at `editFrame`, runs the package's editing
// operations on them, printing one line each.
//
// Start: curved stairs, a torus (with three child markers), a spline tube and a cube, each on the
// floor, lit by the room's light probes (blended probes: the realtime SH of the GI systems), and a
// fourth modelled cube meant as a trigger volume. One line each:
//   "Studio built NAME positions P faces F"
// In the Update of frame `editFrame` (Time.frameCount), before that frame's render: the picking
// render is a camera render on request outside the device's frame:
//   "Studio painted N faces: NAME n, ..."  the faces the camera sees in a screen band across the
//        torus (RectFaces with the standard parameters: touching, hidden faces removed by the
//        picking render), given `paintMaterial`
//   "Studio lifted the cube's top from A to B (0.3 snapped to 0.25)"
//   "Studio stashed 3 children of Torus (0 left), restored 3: NAMES, again False"
//   "Studio trigger volume KIND convex C trigger T renderer R"
//   "Studio preferences snap S grid G tint R,G,B name N material M, lists restored True"
//   "Studio key bindings 14 round trip True, key 104/0 -> I (TEXT)"
//   "Studio version V stored and read back equal True"
// A missing material leaves that piece with the package's default.
//
// Linking: registered from static initialisers like the other samples (area ManagedModellingSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Material;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;
} // namespace ZuvEvovado

namespace Samples
{
struct Studio : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Studio, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Studio/Studio.members.inc"
};
} // namespace Samples
