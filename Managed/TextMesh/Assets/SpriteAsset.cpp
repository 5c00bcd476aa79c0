/*
 * Answers which sprite asset holds a sprite, and at which place in its records. Each asset keeps
 * two maps, one by code point and one by name hash, which RebuildIndexes fills from the usable
 * records and the first query builds. The static searches take the lookup to use as a member
 * pointer: they ask the given asset first, then walk its fallback sets depth first, or try the
 * settings' default set when it has no fallbacks. Nothing watches the records, so a map shows them
 * as they were at the last rebuild. The end of the file registers both classes with the scripting
 * runtime.
 */
#include "Managed/TextMesh/Assets/SpriteAsset.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
// One instance serves the class, reached through StaticsOf. Both references may be null, so
// get_defaultSet and Visited fill them on demand.
struct SpriteAssetStatics
{
    TMP_SpriteAsset* s_DefaultSet;
    scripting::List<TMP_SpriteAsset*>* s_Visited; // the assets the running search has visited
};

SpriteAssetStatics* Statics()
{
    return scripting::StaticsOf<TMP_SpriteAsset, SpriteAssetStatics>();
}

// The list is made once and then reused, so a search allocates no new one. Whoever starts a search
// has to clear it; Find does.
scripting::List<TMP_SpriteAsset*>* Visited()
{
    SpriteAssetStatics* statics = Statics();
    if (statics->s_Visited == nullptr)
        statics->s_Visited = scripting::List<TMP_SpriteAsset*>::New();
    return statics->s_Visited;
}

// Compares references, not names or contents, in a linear scan over the assets visited so far.
bool WasVisited(TMP_SpriteAsset* asset)
{
    scripting::List<TMP_SpriteAsset*>* visited = Visited();
    for (std::int32_t i = 0; i < visited->GetCount(); ++i)
        if (visited->GetItem(i) == asset)
            return true;
    return false;
}

bool Finite(float value)
{
    return std::isfinite(value);
}

// Whether a stored record can be drawn: finite metrics, no negative size or scale, and a rectangle
// inside the sheet (when the sheet is known).
bool UsableRecord(const TMP_SpriteRecord* r, RazezAraruz::Texture* sheet)
{
    // This test has to come first: a comparison with NaN is false, so a NaN width would slip
    // through the check for negative sizes below.
    if (!Finite(r->x) || !Finite(r->y) || !Finite(r->width) || !Finite(r->height) || !Finite(r->xOffset) ||
        !Finite(r->yOffset) || !Finite(r->xAdvance) || !Finite(r->scale))
        return false;
    // Zero is accepted for all three; only values below zero are refused.
    if (r->width < 0.0f || r->height < 0.0f || r->scale < 0.0f)
        return false;
    // Without a live sheet the record passes on its metrics alone. A sheet assigned later is not
    // checked against until the next RebuildIndexes.
    if (!RazezAraruz::Object::IsAlive(sheet))
        return true;
    const float width = static_cast<float>(sheet->get_width());
    const float height = static_cast<float>(sheet->get_height());
    // The far edges are inclusive. In a sheet 256 wide, x 240 with width 16 ends at 256 and is
    // kept, while width 17 ends at 257 and is refused.
    return r->x >= 0.0f && r->y >= 0.0f && r->x + r->width <= width && r->y + r->height <= height;
}

using IndexOf = std::int32_t (TMP_SpriteAsset::*)(std::int32_t);

// Declared ahead because SearchOne and SearchList call each other.
TMP_SpriteAsset* SearchList(scripting::List<TMP_SpriteAsset*>* list, std::int32_t key, bool includeFallbacks,
                            IndexOf indexOf, std::int32_t* index);

// Asks the asset itself, then its fallback list. It neither checks that the asset is alive nor
// marks it as visited; SearchList does both before calling.
TMP_SpriteAsset* SearchOne(TMP_SpriteAsset* asset, std::int32_t key, bool includeFallbacks, IndexOf indexOf,
                           std::int32_t* index)
{
    *index = (asset->*indexOf)(key);
    // Index 0 is a valid place, so a miss is told by -1 and not by zero.
    if (*index != -1)
        return asset;
    if (includeFallbacks && asset->fallbackSets != nullptr && asset->fallbackSets->GetCount() > 0)
        return SearchList(asset->fallbackSets, key, includeFallbacks, indexOf, index);
    *index = -1;
    return nullptr;
}

// Tries the entries in list order, finishing each one's own fallbacks before the next. With the
// list B, C where B falls back to D, the order is B, D, C.
TMP_SpriteAsset* SearchList(scripting::List<TMP_SpriteAsset*>* list, std::int32_t key, bool includeFallbacks,
                            IndexOf indexOf, std::int32_t* index)
{
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TMP_SpriteAsset* entry = list->GetItem(i);
        if (!RazezAraruz::Object::IsAlive(entry) || WasVisited(entry))
            continue;
        // Marked before descending, so a cycle ends. If A lists B and B lists A, Find marks A, B
        // is marked here, and the A inside B's list is then skipped.
        Visited()->Add(entry);
        if (TMP_SpriteAsset* found = SearchOne(entry, key, includeFallbacks, indexOf, index))
            return found;
    }
    *index = -1;
    return nullptr;
}

// Entry point of both public searches. A null or destroyed asset gives null with index -1, and a
// hit in the asset itself returns before the visited list is touched.
TMP_SpriteAsset* Find(TMP_SpriteAsset* asset, std::int32_t key, bool includeFallbacks, IndexOf indexOf,
                      std::int32_t* index)
{
    *index = -1;
    if (!RazezAraruz::Object::IsAlive(asset))
        return nullptr;
    *index = (asset->*indexOf)(key);
    if (*index != -1)
        return asset;
    scripting::List<TMP_SpriteAsset*>* visited = Visited();
    // Starts a new search: entries left by the previous one would otherwise be skipped as already
    // seen. The starting asset is added at once so that a fallback pointing back to it is not
    // searched again.
    visited->Clear();
    visited->Add(asset);
    if (includeFallbacks)
    {
        // The result of the asset's own fallbacks is final, even when it is a miss; the settings'
        // default set is tried only for an asset with no fallbacks.
        if (asset->fallbackSets != nullptr && asset->fallbackSets->GetCount() > 0)
            return SearchList(asset->fallbackSets, key, includeFallbacks, indexOf, index);
        TMP_Settings* settings = TMP_Settings::TryGetCurrent();
        if (settings != nullptr && RazezAraruz::Object::IsAlive(settings->m_DefaultSpriteSet))
            return SearchOne(settings->m_DefaultSpriteSet, key, includeFallbacks, indexOf, index);
    }
    *index = -1;
    return nullptr;
}

// Turns a missing key into -1, the value the searches test for.
std::int32_t Lookup(TMP_SpriteIndex* map, std::int32_t key)
{
    std::int32_t index = -1;
    return map->TryGetValue(key, index) ? index : -1;
}
} // namespace

TMP_SpriteRecord* TMP_SpriteRecord::New()
{
    auto* record = NewManagedObject<TMP_SpriteRecord>();
    return record;
}

// Loads again whenever the cached asset is null or destroyed, so a failed load is retried at the
// next call.
TMP_SpriteAsset* TMP_SpriteAsset::get_defaultSet()
{
    SpriteAssetStatics* statics = Statics();
    if (!RazezAraruz::Object::IsAlive(statics->s_DefaultSet))
        statics->s_DefaultSet =
            RazezAraruz::Resources::Load<TMP_SpriteAsset>(scripting::StringNew(kDefaultSpriteAssetPath));
    return statics->s_DefaultSet;
}

// Makes a new material on each call and stores it nowhere here; the caller decides what becomes of
// it.
RazezAraruz::Material* TMP_SpriteAsset::CreateSheetMaterial()
{
    // The property ids must be set up before MainTextureId is used below.
    if (!TMP_ShaderUtilities::IsInitialized)
        TMP_ShaderUtilities::InitializePropertyIds();
    RazezAraruz::Shader* shader = RazezAraruz::Shader::Find(scripting::StringNew(kSpriteShaderName));
    RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
    material->SetTexture(TMP_ShaderUtilities::MainTextureId, sheet);
    material->set_hideFlags(RazezAraruz::HideFlags::HideInHierarchy);
    return material;
}

// Refills both maps in one pass. Existing maps are cleared rather than replaced, so a reference to
// one stays valid across a rebuild.
void TMP_SpriteAsset::RebuildIndexes()
{
    if (m_IndexByCodePoint == nullptr)
        m_IndexByCodePoint = TMP_SpriteIndex::New();
    else
        m_IndexByCodePoint->Clear();
    if (m_IndexByNameHash == nullptr)
        m_IndexByNameHash = TMP_SpriteIndex::New();
    else
        m_IndexByNameHash->Clear();
    std::int32_t unusable = 0;
    for (std::int32_t i = 0; records != nullptr && i < records->GetCount(); ++i)
    {
        TMP_SpriteRecord* record = records->GetItem(i);
        if (record == nullptr)
            continue;
        if (!UsableRecord(record, sheet))
        {
            ++unusable;
            continue;
        }
        // The stored value is the place in records, so skipped entries leave gaps: for null, good,
        // unusable, good the maps hold 1 and 3.
        if (!m_IndexByNameHash->ContainsKey(record->nameHash))
            m_IndexByNameHash->Add(record->nameHash, i);
        // The two keys are tested separately. A record whose name hash is taken by an earlier one
        // can still be found by its code point.
        if (!m_IndexByCodePoint->ContainsKey(record->codePoint))
            m_IndexByCodePoint->Add(record->codePoint, i);
    }
    if (unusable > 0)
    {
        std::string name;
        // The name is read only while the engine object is alive; the warning is logged either
        // way.
        if (RazezAraruz::Object::IsAlive(this))
            scripting::StringToUtf8(get_name(), name);
        RazezAraruz::Debug::LogWarning(
            scripting::StringNew(("TMP_SpriteAsset '" + name + "': " + std::to_string(unusable) +
                                  " sprite record(s) with negative or non-finite sizes or metrics, or "
                                  "outside the sheet, are left out.")
                                     .c_str()));
    }
}

// Only a missing map triggers the build, so later edits to the records go unseen until
// RebuildIndexes runs.
std::int32_t TMP_SpriteAsset::IndexOfNameHash(std::int32_t hash)
{
    if (m_IndexByNameHash == nullptr)
        RebuildIndexes();
    return Lookup(m_IndexByNameHash, hash);
}

std::int32_t TMP_SpriteAsset::IndexOfCodePoint(std::int32_t codePoint)
{
    if (m_IndexByCodePoint == nullptr)
        RebuildIndexes();
    return Lookup(m_IndexByCodePoint, codePoint);
}

// Matches by hash and not by text, so two names with the same hash give the same index, that of
// the earlier record.
std::int32_t TMP_SpriteAsset::IndexOfName(scripting::String* name)
{
    if (m_IndexByNameHash == nullptr)
        RebuildIndexes();
    return Lookup(m_IndexByNameHash, TMP_TextTools::StringHash(name));
}

// The member pointer carries the choice of map through the whole walk, fallbacks included.
TMP_SpriteAsset* TMP_SpriteAsset::FindByCodePoint(TMP_SpriteAsset* asset, std::int32_t codePoint,
                                                  bool includeFallbacks, std::int32_t* index)
{
    return Find(asset, codePoint, includeFallbacks, &TMP_SpriteAsset::IndexOfCodePoint, index);
}

TMP_SpriteAsset* TMP_SpriteAsset::FindByNameHash(TMP_SpriteAsset* asset, std::int32_t hash,
                                                 bool includeFallbacks, std::int32_t* index)
{
    return Find(asset, hash, includeFallbacks, &TMP_SpriteAsset::IndexOfNameHash, index);
}
} // namespace TextMesh

using TextMesh::SpriteAssetStatics;
using TextMesh::TMP_SpriteAsset;
using TextMesh::TMP_SpriteRecord;

namespace TextMesh
{
// The member list is included once to declare, once to define and once to register, each time
// under a different macro, so a member is added or changed in the .inc file alone.
#define SCRIPTING_MEMBERS_DEFINE TMP_SpriteRecord
#include "Managed/TextMesh/Assets/TMP_SpriteRecord.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SpriteRecord, TextMesh::kTextMeshUtilityNamespace, "TMP_SpriteRecord",
                TextMesh::kTextMeshUtilityFileName)
{
    // The flags are set for the record class only; the asset's registration below sets none.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_SpriteRecord.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_SpriteAsset
#include "Managed/TextMesh/Assets/TMP_SpriteAsset.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SpriteAsset, TextMesh::kTextMeshUtilityNamespace, "TMP_SpriteAsset",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_SpriteAsset.members.inc"
}
