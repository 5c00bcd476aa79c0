#pragma once
// Vantorel.Post.EffectSheet and EffectSheetCache ("PostProcessing.dll").
// - EffectSheet: the pair every pass draws with, one material of the pass's shader and one property
//   block of per-draw values. It owns both; Release destroys the material (deferred, through
//   EffectUtils::SafeDestroy) and forgets it, so a second Release does nothing; the property block
//   stays. Keyword operations on a released sheet raise NullReferenceException.
// - EffectSheetCache: one sheet per shader from the first request until ReleaseAll. GetSheet by
//   name finds the shader; a name that finds none, or a null or destroyed shader, raises
//   ArgumentException naming it, and nothing is added. A new sheet's material is named "PostSheet "
//   and the part of the shader name after its last '/', with hide flags 52.
//
// Threads: main thread only (the thread that records the camera's command buffers).

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr const char* kShaderNotFoundFormat = "Shader '{0}' was not found or cannot be used.";
inline constexpr const char* kSheetMaterialNameFormat = "PostSheet {0}";
// Hide flags of the engine objects the stack makes (not saved, not shown, not unloaded).
inline constexpr std::int32_t kStackHideFlags = 52;

struct EffectSheet : scripting::Object
{
    SCRIPTING_OBJECT(EffectSheet, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/EffectSheet.members.inc"

    static EffectSheet* New(RazezAraruz::Material* material);
};

struct EffectSheetCache;
// Sheets by the shader's instance ID: one native shader, one wrapper, one ID, so this is one sheet
// per shader, found without the key's managed Equals and GetHashCode (a destroyed shader is refused
// before the lookup).
using SheetMap = scripting::Dictionary<std::int32_t, EffectSheet*>;

struct EffectSheetCache : scripting::Object
{
    SCRIPTING_OBJECT(EffectSheetCache, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/EffectSheetCache.members.inc"

    static EffectSheetCache* New();
};
} // namespace Vantorel::Post
