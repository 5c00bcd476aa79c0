#pragma once
// RazezAraruz.Graphics and RazezAraruz.GL (CoreModuleGraphics.cpp): the static graphics calls scripts
// make. Texture conversion: one element of a texture drawn into another texture's element in that
// texture's format, refused (false, with the engine's message) where the device or the kinds do not
// allow it. Render targets: refused buffers raise System.ArgumentException with the engine's message
// and leave the target as it was. Blit: the source drawn over the destination (null: the back
// buffer); no source copies the current target into the destination. GL: clearing the current target, the
// pixel matrix and the projection as the device wants it.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Mesh;
struct Material;

// What Graphics.DrawTexture hands to the engine, in this order: the rectangle in GUI space (origin top
// left), the normalised source rectangle, the texel borders of a nine-slice, the colour, the
// rounded-rect border widths (left, top, right, bottom) and corner radii, the pass (-1 all), the
// texture and the material (null: the built-in GUI texture material).
struct Internal_DrawTextureArguments
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleInternal_DrawTextureArguments.members.inc"
};

struct Graphics : scripting::Object
{
    SCRIPTING_OBJECT(Graphics, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.members.inc"
};

struct GL : scripting::Object
{
    SCRIPTING_OBJECT(GL, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGL.members.inc"
};

// Authoring-time shapes: every member makes its call, which the player answers without drawing.
struct Gizmos : scripting::Object
{
    SCRIPTING_OBJECT(Gizmos, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGizmos.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Internal_DrawTextureArguments);
#if !defined(SCRIPTING_NAMED_RazezAraruz__Internal_DrawTextureArguments)
#define SCRIPTING_NAMED_RazezAraruz__Internal_DrawTextureArguments
SCRIPTING_MANAGED_NAME(RazezAraruz::Internal_DrawTextureArguments,
                       "RazezAraruz.Internal_DrawTextureArguments")
#endif
