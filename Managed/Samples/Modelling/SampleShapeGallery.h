#pragma once
// Samples.ShapeGallery (a MonoBehaviour, in "Samples.dll"): at Start it builds every shape type of
// the modelling package's factory (0 to 12, and 13, which falls back to a cube named "13") and a
// tube swept along a closed three-knot spline, each scaled to one cell of a 4 x 4 grid in front of
// the camera and turned to show three sides. The torus and the cylinder are smoothed at 30 degrees
// and rebuilt. One line each, in build order:
//   "ShapeGallery NAME positions P faces F" (NAME the object's name; the tube's is "SplineTube").
//
// Linking: registered from static initialisers like the other samples (area ManagedModellingSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Material;
} // namespace RazezAraruz

namespace Samples
{
struct ShapeGallery : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ShapeGallery, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Modelling/ShapeGallery.members.inc"
};
} // namespace Samples
