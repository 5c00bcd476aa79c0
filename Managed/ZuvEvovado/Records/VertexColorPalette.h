#pragma once
// VertexColorPalette: the project asset holding the colours the vertex-colour tools offer and the
// colour currently chosen. A new asset's current colour is white and it has no list until
// `SetDefaultValues` (sixteen colours) or a copy gives it one; access before that raises
// NullReferenceException, a position outside the colours IndexOutOfRangeException. The colours are
// a colour array, stored as the same sequence a list of colours is.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace ZuvEvovado
{
// The default palette, in order.
inline constexpr std::array<RazezAraruz::Color, 16> kDefaultPaletteColors = {{
    {0.0f, 0.122f, 0.247f, 1.0f},
    {0.0f, 0.455f, 0.851f, 1.0f},
    {0.498f, 0.859f, 1.0f, 1.0f},
    {0.224f, 0.8f, 0.8f, 1.0f},
    {0.239f, 0.6f, 0.439f, 1.0f},
    {0.18f, 0.8f, 0.251f, 1.0f},
    {0.004f, 1.0f, 0.439f, 1.0f},
    {1.0f, 0.863f, 0.0f, 1.0f},
    {1.0f, 0.522f, 0.106f, 1.0f},
    {1.0f, 0.255f, 0.212f, 1.0f},
    {0.522f, 0.078f, 0.294f, 1.0f},
    {0.941f, 0.071f, 0.745f, 1.0f},
    {0.694f, 0.051f, 0.788f, 1.0f},
    {0.067f, 0.067f, 0.067f, 1.0f},
    {0.667f, 0.667f, 0.667f, 1.0f},
    {0.867f, 0.867f, 0.867f, 1.0f},
}};

struct VertexColorPalette : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(VertexColorPalette, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/VertexColorPalette.members.inc"

    // A new asset, as asset creation makes it.
    static VertexColorPalette* New();
};
} // namespace ZuvEvovado
