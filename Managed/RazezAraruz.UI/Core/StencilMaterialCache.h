#pragma once
// Stencil variants of the interface's materials, shared and counted ("RazezAraruz.UI.StencilMaterial").
//
// - Add: the variant of a base material with a stencil reference, operation, comparison, read and
//   write mask and colour mask. A base that is null, or a request that neither tests the stencil
//   (id 0 or below) nor masks colour, gets the base back. A base that lacks one of the six stencil
//   properties is used unchanged, with a warning naming the first one missing. Each distinct base
//   and parameter set has one entry; a repeated request counts the entry up and returns its
//   material. A new variant is a hidden copy of the base named after its parameters; it clips
//   transparent pixels (alpha-clip property and keyword) when it writes the stencil.
// - Remove: counts the entry of a variant down; the last release destroys the variant. Releasing a
//   material the cache does not hold does nothing.
// - ClearAll: destroys every variant and forgets every entry.
//
// Stencil codes are the engine's: operation 0 keep, 1 zero, 2 replace; comparison 3 equal, 8
// always; colour mask 15 all channels, 0 none.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
// The material properties and keyword the interface shaders share with the stencil variants.
inline constexpr const char* kStencilRefProperty = "_StencilRef";
inline constexpr const char* kStencilOpProperty = "_StencilOp";
inline constexpr const char* kStencilCompareProperty = "_StencilCompare";
inline constexpr const char* kStencilReadMaskProperty = "_StencilReadMask";
inline constexpr const char* kStencilWriteMaskProperty = "_StencilWriteMask";
inline constexpr const char* kColorWriteMaskProperty = "_ColorWriteMask";
inline constexpr const char* kUIAlphaClipProperty = "_UIAlphaClip";
inline constexpr const char* kUIAlphaClipKeyword = "DUREZ_UI_ALPHACLIP";

// The engine's stencil codes the masks use.
inline constexpr std::int32_t kStencilOpKeep = 0;
inline constexpr std::int32_t kStencilOpZero = 1;
inline constexpr std::int32_t kStencilOpReplace = 2;
inline constexpr std::int32_t kStencilCompareEqual = 3;
inline constexpr std::int32_t kStencilCompareAlways = 8;
inline constexpr std::int32_t kColorWriteAll = 15;
inline constexpr std::int32_t kColorWriteNone = 0;

// One stencil variant: its base, the variant, the references handed out and its parameters.
struct StencilEntry : scripting::Object
{
    SCRIPTING_OBJECT(StencilEntry, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/StencilEntry.members.inc"
};

struct StencilMaterialCacheStatics
{
    scripting::List<StencilEntry*>* m_List;
};

struct StencilMaterialCache : scripting::Object
{
    SCRIPTING_OBJECT(StencilMaterialCache, scripting::Object)

    // The class-wide entries in creation order (made on first use).
    static scripting::List<StencilEntry*>* Entries();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.members.inc"
};
} // namespace RazezAraruz::UI
