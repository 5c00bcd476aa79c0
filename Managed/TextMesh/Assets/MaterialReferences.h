#pragma once
// The materials one text draws with, and the registries through which rich text finds assets by
// hash code.
// - MaterialReference (value): one slot of a text's reference array: its index, the font (for a
//   sprite material the font of slot 0), the sprite asset of a sprite material, the material,
//   whether it is the font's own material, the fallback material, its padding and how many
//   characters use it.
// - FindOrAddFontMaterial / FindOrAddSpriteMaterial: the slot of a material by its instance id in
//   the text's id map, else the next slot (map count), filled. A text with more distinct materials
//   than its array holds gets its array grown (the array is replaced), never a write past its end.
// - TMP_MaterialReferenceManager: one instance for the process with four registries (materials,
//   fonts, sprite assets, colour gradients) by hash code. Entries are never removed; a key already
//   present keeps its first entry (a second asset whose material hashes alike adds nothing).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Utilities/TextMeshSharedObjects.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
using TMP_MaterialIdMap = scripting::Dictionary<std::int32_t, std::int32_t>;

struct MaterialReference
{
    void Construct(std::int32_t slot, TMP_FontAsset* font, TMP_SpriteAsset* sprite,
                   RazezAraruz::Material* mat, float materialPadding);

    // `references`: MaterialReference[] of the text, grown when the map has filled it.
    static std::int32_t FindOrAddFontMaterial(RazezAraruz::Material* material, TMP_FontAsset* fontAsset,
                                              scripting::Array*& references, TMP_MaterialIdMap* materialIds);
    static std::int32_t FindOrAddSpriteMaterial(RazezAraruz::Material* material, TMP_SpriteAsset* spriteAsset,
                                                scripting::Array*& references,
                                                TMP_MaterialIdMap* materialIds);
    static bool ReferencesFontAsset(scripting::Array* references, TMP_FontAsset* fontAsset);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/MaterialReference.members.inc"
};

// The reference manager's tables, by hash code.
using MaterialsById = scripting::Dictionary<std::int32_t, RazezAraruz::Material*>;
using FontAssetsById = scripting::Dictionary<std::int32_t, TMP_FontAsset*>;
using SpriteAssetsById = scripting::Dictionary<std::int32_t, TMP_SpriteAsset*>;
using ColorGradientsById = scripting::Dictionary<std::int32_t, TMP_ColorGradient*>;

struct TMP_MaterialReferenceManager : scripting::Object
{
    SCRIPTING_OBJECT(TMP_MaterialReferenceManager, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_MaterialReferenceManager.members.inc"

    static TMP_MaterialReferenceManager* get_instance();

    static void RegisterFontAsset(TMP_FontAsset* fontAsset);
    static void RegisterSpriteAsset(TMP_SpriteAsset* spriteAsset);
    static void RegisterSpriteAsset(std::int32_t hashCode, TMP_SpriteAsset* spriteAsset);
    // Adds unless the key is present (the first material stays).
    static void RegisterFontMaterial(std::int32_t hashCode, RazezAraruz::Material* material);
    static void RegisterColorGradient(std::int32_t hashCode, TMP_ColorGradient* gradient);
    bool ContainsFontAsset(TMP_FontAsset* fontAsset);
    bool ContainsSpriteAsset(TMP_SpriteAsset* spriteAsset);
    static bool TryGetFontAsset(std::int32_t hashCode, TMP_FontAsset** fontAsset);
    static bool TryGetSpriteAsset(std::int32_t hashCode, TMP_SpriteAsset** spriteAsset);
    static bool TryGetColorGradient(std::int32_t hashCode, TMP_ColorGradient** gradient);
    static bool TryGetMaterial(std::int32_t hashCode, RazezAraruz::Material** material);
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::MaterialReference)
