#pragma once
// Samples.PreviewDraw (a MonoBehaviour, in "Samples.dll"): at Start it builds an octagon-edged square
// from vertex records (the corners, the edge midpoints blended from them and the centre as their
// mean; two submeshes), gives it planar UVs turned by the face UV transform (scale 2, rotation 45, centred), and
// keeps it in a preview renderable drawn with `material` at `placement` after each camera renders
// the scene. It logs "PreviewDraw version M.m.p" of a parsed version text and "PreviewDraw colour
// R G B A" of a parsed colour text.
//
// Linking: registered from static initialisers like the other samples (area ManagedModellingSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct GameObject;
struct Material;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct ImmediateRenderable;
} // namespace ZuvEvovado

namespace Samples
{
struct PreviewDraw : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PreviewDraw, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Modelling/PreviewDraw.members.inc"
};
} // namespace Samples
