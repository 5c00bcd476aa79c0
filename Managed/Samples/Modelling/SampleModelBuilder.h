#pragma once
// Samples.ModelBuilder (a MonoBehaviour, in "Samples.dll"): at Start it reports the scene's stored
// model (repaired at load) and builds modelled objects through the package's factories: a box
// painted face by face, a box of two materials and its copy moved aside, an object from the
// vertex records of a described mesh (whose own object is then hidden), and a box smoothed at 30
// degrees with a box collider fitted to it. One line each:
//   "ModelBuilder 'NAME' faces F vertices V check RESULT" (the stored model),
//   "ModelBuilder 'NAME' faces F vertices V submeshes S" (the built ones),
//   "ModelBuilder 'NAME' faces F vertices V groups G collider (X, Y, Z)" (the smoothed box).
// A missing reference is skipped with a warning.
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
struct ModelBuilder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ModelBuilder, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Modelling/ModelBuilder.members.inc"
};
} // namespace Samples
