/*
 * Gives each distinct material a numbered slot in an array of references, and keeps a single
 * registry that finds fonts, sprite assets, materials and color gradients by hash code. Both
 * FindOrAdd methods go through FindOrClaim, which takes the slot number from the id map and grows
 * the array to fit, so a map and its array must be passed as a pair. The caller's array pointer
 * may be replaced on the way. The registry is created on first use, and in each of its maps the
 * first entry under a hash stays.
 */
#include "Managed/TextMesh/Assets/MaterialReferences.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
// Static storage of TMP_MaterialReferenceManager, reached through StaticsOf. The instance is null
// until get_instance first runs.
struct ReferenceManagerStatics
{
    TMP_MaterialReferenceManager* s_Instance;
};

// Null maps to id 0, so all null materials share one map entry, and two nulls compare as the same
// material.
std::int32_t InstanceIdOf(RazezAraruz::Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The slot for the next material: the array grows when the map has used every slot.
MaterialReference& NextSlot(scripting::Array*& references, std::int32_t index)
{
    // With length 4 and index 4 the array is asked to hold 5. Growth may replace the array, so
    // element references taken before this call must not be used after it.
    if (index >= static_cast<std::int32_t>(scripting::ArrayLength(references)))
        TMP_ArrayGrowth::GrowTo<MaterialReference>(references, index + 1);
    return scripting::ArrayData<MaterialReference>(references)[index];
}

// An existing entry wins, even when the new value differs.
template <class V>
void AddIfAbsent(scripting::Dictionary<std::int32_t, V>* map, std::int32_t key, V value)
{
    if (!map->ContainsKey(key))
        map->Add(key, value);
}

// Clears the result before the lookup, so a miss gives null as well as false. The Add helpers do
// not reject null values, so true alone does not prove a non-null result.
template <class V>
bool TryGet(scripting::Dictionary<std::int32_t, V>* map, std::int32_t key, V* out)
{
    *out = nullptr;
    return map->TryGetValue(key, *out);
}
} // namespace

void MaterialReference::Construct(std::int32_t slot, TMP_FontAsset* font, TMP_SpriteAsset* sprite,
                                  RazezAraruz::Material* mat, float materialPadding)
{
    index = slot;
    fontAsset = font;
    spriteAsset = sprite;
    material = mat;
    // Compared by instance id, and false without a font. A null material counts as the default of
    // a font whose own material is null.
    isDefaultMaterial = font != nullptr && InstanceIdOf(mat) == InstanceIdOf(font->material);
    isFallbackMaterial = false;
    fallbackMaterial = nullptr;
    padding = materialPadding;
    referenceCount = 0;
}

namespace
{
// The slot of the material: its index when the map has it (`added` false), else the next slot,
// claimed in the map (the array grown when full), with its index, material and count set.
MaterialReference& FindOrClaim(RazezAraruz::Material* material, scripting::Array*& references,
                               TMP_MaterialIdMap* materialIds, std::int32_t& index, bool& added)
{
    const std::int32_t id = InstanceIdOf(material);
    // On a hit this also writes the known slot number into index.
    added = !materialIds->TryGetValue(id, index);
    if (added)
    {
        // The count is read before the add, so slots run 0, 1, 2 without gaps: a map of 3 entries
        // hands out slot 3. This holds only while single entries are not removed from the map,
        // since a smaller count would hand out a number still in use.
        index = materialIds->GetCount();
        materialIds->Add(id, index);
    }
    MaterialReference& slot = NextSlot(references, index);
    if (added)
    {
        // Only these three fields are set here; the callers add the font, sprite and default flag.
        // The fallback fields and padding keep whatever the slot held before.
        slot.index = index;
        slot.material = material;
        // Neither FindOrAdd method raises the count, so counting uses is left to the caller.
        slot.referenceCount = 0;
    }
    return slot;
}
} // namespace

// Returns the slot number. For a known material the slot is left untouched, so it keeps the font
// that first claimed it and fontAsset is ignored. Example: on an empty map, material A gets 0, B
// gets 1, and A again gets 0.
std::int32_t MaterialReference::FindOrAddFontMaterial(RazezAraruz::Material* material,
                                                      TMP_FontAsset* fontAsset, scripting::Array*& references,
                                                      TMP_MaterialIdMap* materialIds)
{
    std::int32_t index = 0;
    bool added = false;
    MaterialReference& slot = FindOrClaim(material, references, materialIds, index, added);
    if (added)
    {
        slot.fontAsset = fontAsset;
        slot.spriteAsset = nullptr;
        slot.isDefaultMaterial =
            fontAsset != nullptr && InstanceIdOf(material) == InstanceIdOf(fontAsset->material);
    }
    return index;
}

std::int32_t MaterialReference::FindOrAddSpriteMaterial(RazezAraruz::Material* material,
                                                        TMP_SpriteAsset* spriteAsset,
                                                        scripting::Array*& references,
                                                        TMP_MaterialIdMap* materialIds)
{
    std::int32_t index = 0;
    bool added = false;
    MaterialReference& slot = FindOrClaim(material, references, materialIds, index, added);
    // The array may have been replaced by FindOrClaim, so slot 0 has to be read through references
    // after that call, not through a pointer saved earlier.
    if (added)
    {
        // Slot 0 holds the text's main font material (the pre-pass fills it first).
        slot.fontAsset = scripting::ArrayData<MaterialReference>(references)[0].fontAsset;
        slot.spriteAsset = spriteAsset;
        // Set without comparing materials, unlike the font form.
        slot.isDefaultMaterial = true;
    }
    return index;
}

bool MaterialReference::ReferencesFontAsset(scripting::Array* references, TMP_FontAsset* fontAsset)
{
    const std::int32_t id = InstanceIdOf(fontAsset);
    const std::size_t length = scripting::ArrayLength(references);
    for (std::size_t i = 0; i < length; ++i)
    {
        TMP_FontAsset* font = scripting::ArrayData<MaterialReference>(references)[i].fontAsset;
        // The first slot without a live font ends the scan, so fonts must fill the array from slot
        // 0 on. With fonts A, B, none, C a search for C returns false.
        if (!RazezAraruz::Object::IsAlive(font))
            return false;
        if (font->GetInstanceID() == id)
            return true;
    }
    return false;
}

TMP_MaterialReferenceManager* TMP_MaterialReferenceManager::get_instance()
{
    auto* statics = scripting::StaticsOf<TMP_MaterialReferenceManager, ReferenceManagerStatics>();
    if (statics->s_Instance == nullptr)
    {
        // The maps are created here, and the registry methods use them without a null check, so a
        // new map must be added to this block too.
        auto* manager = NewManagedObject<TMP_MaterialReferenceManager>();
        manager->m_MaterialById = scripting::Dictionary<std::int32_t, RazezAraruz::Material*>::New();
        manager->m_FontAssetById = scripting::Dictionary<std::int32_t, TMP_FontAsset*>::New();
        manager->m_SpriteAssetById = scripting::Dictionary<std::int32_t, TMP_SpriteAsset*>::New();
        manager->m_ColorGradientById = scripting::Dictionary<std::int32_t, TMP_ColorGradient*>::New();
        // Stored last, so an exception while creating a map does not leave a half-built manager
        // behind.
        statics->s_Instance = manager;
    }
    return statics->s_Instance;
}

// Files the font under its name hash and its material under the material hash. Both are read as
// they stand, so they have to be set before this call. If the font's hash is taken, the material
// is not looked at either.
void TMP_MaterialReferenceManager::RegisterFontAsset(TMP_FontAsset* fontAsset)
{
    TMP_MaterialReferenceManager* self = get_instance();
    if (self->m_FontAssetById->ContainsKey(fontAsset->hashCode))
        return;
    self->m_FontAssetById->Add(fontAsset->hashCode, fontAsset);
    AddIfAbsent(self->m_MaterialById, fontAsset->materialHashCode, fontAsset->material);
}

void TMP_MaterialReferenceManager::RegisterSpriteAsset(TMP_SpriteAsset* spriteAsset)
{
    TMP_MaterialReferenceManager* self = get_instance();
    if (self->m_SpriteAssetById->ContainsKey(spriteAsset->hashCode))
        return;
    self->m_SpriteAssetById->Add(spriteAsset->hashCode, spriteAsset);
    // The material goes in under the sprite asset's own hash, so TryGetMaterial and
    // TryGetSpriteAsset answer to the same code.
    AddIfAbsent(self->m_MaterialById, spriteAsset->hashCode, spriteAsset->material);
}

void TMP_MaterialReferenceManager::RegisterSpriteAsset(std::int32_t hashCode, TMP_SpriteAsset* spriteAsset)
{
    TMP_MaterialReferenceManager* self = get_instance();
    if (self->m_SpriteAssetById->ContainsKey(hashCode))
        return;
    self->m_SpriteAssetById->Add(hashCode, spriteAsset);
    AddIfAbsent(self->m_MaterialById, hashCode, spriteAsset->material);
    // Fills in a missing hash so that ContainsSpriteAsset, which reads the asset's own field,
    // finds this entry: registering under 500 an asset with hash 0 sets it to 500. A nonzero hash
    // is kept even when it differs from the key.
    if (spriteAsset->hashCode == 0)
        spriteAsset->hashCode = hashCode;
}

// Shares one map with the default materials of fonts and sprite assets, so a hash already used by
// one of those keeps its material.
void TMP_MaterialReferenceManager::RegisterFontMaterial(std::int32_t hashCode,
                                                        RazezAraruz::Material* material)
{
    AddIfAbsent(get_instance()->m_MaterialById, hashCode, material);
}

void TMP_MaterialReferenceManager::RegisterColorGradient(std::int32_t hashCode, TMP_ColorGradient* gradient)
{
    AddIfAbsent(get_instance()->m_ColorGradientById, hashCode, gradient);
}

// Tests the hash and not the object: another font registered under the same hash also gives true.
// It reads this manager's map, while the static lookups go through get_instance.
bool TMP_MaterialReferenceManager::ContainsFontAsset(TMP_FontAsset* fontAsset)
{
    return m_FontAssetById->ContainsKey(fontAsset->hashCode);
}

bool TMP_MaterialReferenceManager::ContainsSpriteAsset(TMP_SpriteAsset* spriteAsset)
{
    return m_SpriteAssetById->ContainsKey(spriteAsset->hashCode);
}

bool TMP_MaterialReferenceManager::TryGetFontAsset(std::int32_t hashCode, TMP_FontAsset** fontAsset)
{
    return TryGet(get_instance()->m_FontAssetById, hashCode, fontAsset);
}

bool TMP_MaterialReferenceManager::TryGetSpriteAsset(std::int32_t hashCode, TMP_SpriteAsset** spriteAsset)
{
    return TryGet(get_instance()->m_SpriteAssetById, hashCode, spriteAsset);
}

bool TMP_MaterialReferenceManager::TryGetColorGradient(std::int32_t hashCode, TMP_ColorGradient** gradient)
{
    return TryGet(get_instance()->m_ColorGradientById, hashCode, gradient);
}

// Finds materials from all three sources: fonts, sprite assets and RegisterFontMaterial.
bool TMP_MaterialReferenceManager::TryGetMaterial(std::int32_t hashCode, RazezAraruz::Material** material)
{
    return TryGet(get_instance()->m_MaterialById, hashCode, material);
}
} // namespace TextMesh

using TextMesh::MaterialReference;
using TextMesh::ReferenceManagerStatics;
using TextMesh::TMP_MaterialReferenceManager;

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE MaterialReference
#include "Managed/TextMesh/Assets/MaterialReference.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(MaterialReference, TextMesh::kTextMeshUtilityNamespace, "MaterialReference",
                     TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/MaterialReference.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_MaterialReferenceManager
#include "Managed/TextMesh/Assets/TMP_MaterialReferenceManager.members.inc"
} // namespace TextMesh

// Sets no flags, unlike the value type above, so the class keeps the builder's defaults.
SCRIPTING_CLASS(TMP_MaterialReferenceManager, TextMesh::kTextMeshUtilityNamespace,
                "TMP_MaterialReferenceManager", TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_MaterialReferenceManager.members.inc"
}
