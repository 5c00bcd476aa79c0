#pragma once
// Samples.ModelledMeshes (a MonoBehaviour, in "Samples.dll"): at Start it plays the modelling
// tools' part first: the spline tube of every object of `tubes` builds its tube (logged as "tube
// 'NAME': F faces"), and every object of `volumes` takes the collider role and, where its
// visibility is managed, is hidden for play (logged as "collider volume 'NAME': COLLIDER, solid,
// material 'MATERIAL', hidden", or "shown"). Then it compiles the editable mesh
// of every object of `models` into a new engine mesh on that object's mesh filter (the renderer
// takes the submeshes' materials), then casts the ray through the screen centre of the main camera
// at each model's faces. The nearest face hit gets the `picked` material (its model compiled again)
// and the sample logs "picked face N of 'NAME' at distance D" (D to 4 decimals, in the model's
// space); without a hit it logs "picked nothing". A model without an editable mesh or a mesh filter,
// a tube object without a tube and a volume without the collider role are skipped with a warning.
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
struct ModelledMeshes : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ModelledMeshes, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Modelling/ModelledMeshes.members.inc"
};
} // namespace Samples
