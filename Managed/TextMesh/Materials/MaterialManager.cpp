/*
 * Keeps the shared registry of materials derived from others: stencil copies for masked drawing
 * and fallback copies that draw one material's look with another's atlas. Both kinds are counted
 * by reference. A stencil copy sits in a list that is searched from the front and is destroyed as
 * soon as its last user releases it. A fallback copy is found by a 64-bit key, and its destruction
 * is put off: release only queues the record, and a canvas or camera render hook empties the queue
 * later. All the state lives in one statics block, which is built, and the hooks subscribed, on
 * first use.
 */
#include "Managed/TextMesh/Materials/MaterialManager.h"

#include <string>

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Material;
using Utilities = TMP_ShaderUtilities;
using MaskingList = scripting::List<TMP_MaskingMaterial*>;
using FallbackMap = scripting::Dictionary<std::int64_t, TMP_FallbackMaterial*>;
using FallbackLookup = scripting::Dictionary<std::int32_t, std::int64_t>;
using FallbackList = scripting::List<TMP_FallbackMaterial*>;

// The manager's static fields. Go through Statics() to reach them, since the collections are null
// until its first call.
struct ManagerStatics
{
    // One entry per stencil material. A linear search finds entries, so the first match wins.
    MaskingList* s_MaskingMaterials;
    // Fallback records by the key that FallbackKey packs.
    FallbackMap* s_FallbackMaterials;
    // The way back from a fallback material's instance ID to its key in s_FallbackMaterials.
    // Callers hand in only the material when they add or release a reference, so both maps must be
    // changed together.
    FallbackLookup* s_FallbackMaterialLookup;
    // Records whose count fell below one. The same record can be here twice, and can have gained
    // users again since it was queued.
    FallbackList* s_FallbackCleanupList;
    // Tells the render hooks that there is a queue to empty. While it is false they return without
    // touching the queue.
    bool s_FallbackCleanupPending;
};

// Hooks the manager into rendering. A method that the class record does not yield is skipped, so
// that hook is simply absent.
void Subscribe()
{
    scripting::ClassRecord* manager = TMP_MaterialManager::ManagedClass();
    if (scripting::MethodRecord* onCanvas =
            scripting::ClassFindMethodOf<&TMP_MaterialManager::OnCanvasWillRender>(manager))
        RazezAraruz::Canvas::add_willRenderCanvases(scripting::DelegateNew(
            RazezAraruz::Canvas::WillRenderCanvases::ManagedClass(), nullptr, onCanvas, nullptr));
    if (scripting::MethodRecord* onCamera =
            scripting::ClassFindMethodOf<&TMP_MaterialManager::OnCameraPreRender>(manager))
    {
        scripting::Delegate* hook =
            scripting::DelegateNew(RazezAraruz::CameraCallback::ManagedClass(), nullptr, onCamera, nullptr);
        // Combine joins the hook to the callbacks already set; assigning it alone would drop every
        // other listener.
        RazezAraruz::Camera::SetOnPreRender(static_cast<RazezAraruz::CameraCallback*>(
            scripting::Delegate::Combine(RazezAraruz::Camera::GetOnPreRender(), hook)));
    }
}

// Builds the collections on the first call and returns the same block afterwards. The masking list
// doubles as the "already built" mark, so it must not be set to null later: the other collections
// would be replaced and the hooks subscribed twice.
ManagerStatics* Statics()
{
    ManagerStatics* statics = scripting::StaticsOf<TMP_MaterialManager, ManagerStatics>();
    if (statics->s_MaskingMaterials == nullptr)
    {
        statics->s_MaskingMaterials = MaskingList::New();
        statics->s_FallbackMaterials = FallbackMap::New();
        statics->s_FallbackMaterialLookup = FallbackLookup::New();
        statics->s_FallbackCleanupList = FallbackList::New();
        // Comes last, so that the hooks find every collection in place, and the mark tested above
        // is already set if a call comes back into Statics().
        Subscribe();
    }
    return statics;
}

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// Compares through the engine's equality operator, not by pointer.
bool Same(RazezAraruz::Object* a, RazezAraruz::Object* b)
{
    return RazezAraruz::Object::op_Equality(a, b);
}

// Yields 0 for a null or destroyed object, so list entries can be compared without first checking
// that their materials still live.
std::int32_t IdOf(RazezAraruz::Object* object)
{
    return Alive(object) ? object->GetInstanceID() : 0;
}

// Raises an out-of-memory exception when allocation fails, so callers fill in the record without a
// null check.
template <class T>
T* NewRecord()
{
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return record;
}

// Yields an empty string for a null or destroyed object, which lets the log lines be built without
// a check.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (Alive(object))
        scripting::StringToUtf8(object->get_name(), name);
    return name;
}

void Log(const std::string& text)
{
    RazezAraruz::Debug::Log(scripting::StringNew(text.c_str()));
}

// Copies a material and sets the hide flags shared by all derived materials. The caller must
// register the copy, as nothing here remembers it for later destruction.
Material* Derived(Material* source)
{
    Material* copy = Material::New(source);
    copy->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kDerivedMaterialHideFlags));
    return copy;
}

// Packs the source's instance ID into the upper 32 bits and the ID of the target's atlas into the
// lower. Source 5 with atlas 7 gives (5 << 32) | 7 = 21474836487. The target itself is not part of
// the key, so two targets with the same atlas share one fallback.
std::int64_t FallbackKey(Material* source, Material* target)
{
    // Instance IDs are signed. Going through the 32-bit unsigned type first stops a negative ID
    // from being sign-extended; for the atlas that would set all the upper bits and wipe out the
    // source's half.
    const auto sourceId = static_cast<std::uint64_t>(static_cast<std::uint32_t>(IdOf(source)));
    RazezAraruz::Texture* atlas = Alive(target) ? target->GetTexture(Utilities::MainTextureId) : nullptr;
    const auto atlasId = static_cast<std::uint64_t>(static_cast<std::uint32_t>(IdOf(atlas)));
    return static_cast<std::int64_t>((sourceId << 32) | atlasId);
}

// The record of a registered fallback material, or null.
TMP_FallbackMaterial* FallbackRecordOf(Material* material)
{
    if (!Alive(material))
        return nullptr;
    ManagerStatics* statics = Statics();
    std::int64_t key = 0;
    if (!statics->s_FallbackMaterialLookup->TryGetValue(material->GetInstanceID(), key))
        return nullptr;
    TMP_FallbackMaterial* record = nullptr;
    return statics->s_FallbackMaterials->TryGetValue(key, record) ? record : nullptr;
}

// Returns the index of the first entry holding this stencil material, or -1. The index is good
// only until the list next changes.
std::int32_t FirstWithStencil(Material* stencilMaterial)
{
    MaskingList* list = Statics()->s_MaskingMaterials;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Same(list->GetItem(i)->stencilMaterial, stencilMaterial))
            return i;
    return -1;
}
} // namespace

// Returns the stencil copy for this base and ID, creating it on first request. Every call that
// gets a copy adds one reference, to be given back through ReleaseStencilMaterial. A base that is
// dead or lacks the stencil property comes back unchanged, with a warning and no count.
Material* TMP_MaterialManager::GetStencilMaterial(Material* baseMaterial, std::int32_t stencilId)
{
    // The property IDs used below are filled in by this call, so it has to precede the first
    // HasProperty.
    Utilities::InitializePropertyIds();
    if (!Alive(baseMaterial) || !baseMaterial->HasProperty(Utilities::StencilIdId))
    {
        RazezAraruz::Debug::LogWarning(scripting::StringNew(kStencilPropertyMissingMessage));
        return baseMaterial;
    }
    MaskingList* list = Statics()->s_MaskingMaterials;
    const std::int32_t baseId = baseMaterial->GetInstanceID();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TMP_MaskingMaterial* entry = list->GetItem(i);
        // Both parts must match: one base asked for with IDs 1 and 3 gets two separate copies.
        if (IdOf(entry->baseMaterial) == baseId && entry->stencilId == stencilId)
        {
            entry->referenceCount += 1;
            return entry->stencilMaterial;
        }
    }
    Material* stencil = Derived(baseMaterial);
    stencil->set_shaderKeywords(baseMaterial->get_shaderKeywords());
    stencil->SetFloat(Utilities::StencilIdId, static_cast<float>(stencilId));
    // Draws only where the stencil buffer equals the ID set above.
    stencil->SetFloat(Utilities::StencilCompId, kStencilCompareEqual);
    TMP_MaskingMaterial* entry = NewRecord<TMP_MaskingMaterial>();
    entry->baseMaterial = baseMaterial;
    entry->stencilMaterial = stencil;
    entry->referenceCount = 1;
    entry->stencilId = stencilId;
    list->Add(entry);
    return stencil;
}

// Gives back one reference. With a count of 2 the first call leaves 1, and the second destroys the
// material and drops its entry. A material that is not in the list is left alone.
void TMP_MaterialManager::ReleaseStencilMaterial(Material* stencilMaterial)
{
    if (!Alive(stencilMaterial))
        return;
    MaskingList* list = Statics()->s_MaskingMaterials;
    const std::int32_t id = stencilMaterial->GetInstanceID();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TMP_MaskingMaterial* entry = list->GetItem(i);
        if (IdOf(entry->stencilMaterial) != id)
            continue;
        if (entry->referenceCount > 1)
            entry->referenceCount -= 1;
        else
        {
            RazezAraruz::Object::DestroyImmediate(entry->stencilMaterial);
            // Later entries shift down by one here, which does no harm because the search ends
            // right after.
            list->RemoveAt(i);
        }
        return;
    }
}

// Looks up the base without touching the count; null when the stencil material is not registered.
Material* TMP_MaterialManager::GetBaseMaterial(Material* stencilMaterial)
{
    const std::int32_t index = FirstWithStencil(stencilMaterial);
    return index >= 0 ? Statics()->s_MaskingMaterials->GetItem(index)->baseMaterial : nullptr;
}

// Changes the given material in place and registers nothing, unlike GetStencilMaterial. ID 0 means
// no masking, so the comparison then always passes.
Material* TMP_MaterialManager::SetStencil(Material* material, std::int32_t stencilId)
{
    Utilities::InitializePropertyIds();
    if (!Alive(material))
        return material;
    material->SetFloat(Utilities::StencilIdId, static_cast<float>(stencilId));
    material->SetFloat(Utilities::StencilCompId,
                       stencilId == 0 ? kStencilCompareAlways : kStencilCompareEqual);
    return material;
}

// Registers a stencil material made elsewhere. If it is already listed, only its count rises, and
// the base and ID passed in are ignored. Once listed, it is destroyed by the manager on its last
// release.
void TMP_MaterialManager::AddMaskingMaterial(Material* baseMaterial, Material* stencilMaterial,
                                             std::int32_t stencilId)
{
    const std::int32_t index = FirstWithStencil(stencilMaterial);
    if (index >= 0)
    {
        Statics()->s_MaskingMaterials->GetItem(index)->referenceCount += 1;
        return;
    }
    TMP_MaskingMaterial* entry = NewRecord<TMP_MaskingMaterial>();
    entry->baseMaterial = baseMaterial;
    entry->stencilMaterial = stencilMaterial;
    entry->referenceCount = 1;
    entry->stencilId = stencilId;
    Statics()->s_MaskingMaterials->Add(entry);
}

// Forgets the entry whatever its count and does not destroy the material, which is then left to
// the caller.
void TMP_MaterialManager::RemoveStencilMaterial(Material* stencilMaterial)
{
    const std::int32_t index = FirstWithStencil(stencilMaterial);
    if (index >= 0)
        Statics()->s_MaskingMaterials->RemoveAt(index);
}

// Releases by base instead of by stencil copy. Only the first entry with this base is affected,
// even if the base has copies for several stencil IDs.
void TMP_MaterialManager::ReleaseBaseMaterial(Material* baseMaterial)
{
    MaskingList* list = Statics()->s_MaskingMaterials;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TMP_MaskingMaterial* entry = list->GetItem(i);
        if (!Same(entry->baseMaterial, baseMaterial))
            continue;
        if (entry->referenceCount > 1)
        {
            entry->referenceCount -= 1;
            Log(std::string(kStencilMaterialReleasedPrefix) + NameOf(entry->stencilMaterial) +
                kStencilMaterialUsersText + std::to_string(entry->referenceCount) +
                kStencilMaterialUsersSuffix);
        }
        else
        {
            // The message is built before the destruction below, because NameOf and IdOf give an
            // empty name and 0 for a dead object.
            Log(std::string(kStencilMaterialReleasedPrefix) + NameOf(entry->stencilMaterial) +
                kStencilMaterialDestroyedText + std::to_string(IdOf(entry->stencilMaterial)));
            RazezAraruz::Object::DestroyImmediate(entry->stencilMaterial);
            list->RemoveAt(i);
        }
        return;
    }
    Log(std::string(kBaseMaterialNotRegisteredMessage) + NameOf(baseMaterial));
}

// Destroys every listed stencil material regardless of its count, so references still held
// elsewhere are to dead materials afterwards.
void TMP_MaterialManager::ClearMaterials()
{
    MaskingList* list = Statics()->s_MaskingMaterials;
    if (list->GetCount() == 0)
    {
        Log(kNoStencilMaterialsMessage);
        return;
    }
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        RazezAraruz::Object::DestroyImmediate(list->GetItem(i)->stencilMaterial);
    list->Clear();
}

std::int32_t TMP_MaterialManager::MaskingMaterialCount()
{
    return Statics()->s_MaskingMaterials->GetCount();
}

// Zero stands for a material that is not registered, since listed entries start at 1 and are
// dropped instead of reaching 0.
std::int32_t TMP_MaterialManager::StencilReferenceCount(Material* stencilMaterial)
{
    const std::int32_t index = FirstWithStencil(stencilMaterial);
    return index >= 0 ? Statics()->s_MaskingMaterials->GetItem(index)->referenceCount : 0;
}

// Returns the material that draws with the source's look on the target's atlas, creating and
// registering it on first request. It adds no reference: the caller does that with
// AddFallbackMaterialReference. Null when either material is dead.
Material* TMP_MaterialManager::GetFallbackMaterial(Material* sourceMaterial, Material* targetMaterial)
{
    Utilities::InitializePropertyIds();
    if (!Alive(sourceMaterial) || !Alive(targetMaterial))
        return nullptr;
    ManagerStatics* statics = Statics();
    const std::int64_t key = FallbackKey(sourceMaterial, targetMaterial);
    TMP_FallbackMaterial* existing = nullptr;
    if (statics->s_FallbackMaterials->TryGetValue(key, existing))
        return existing->fallbackMaterial;

    Material* fallback = nullptr;
    // Mixing the two only makes sense when both have the gradient scale. Otherwise the fallback is
    // a plain copy of the target, and nothing of the source's look carries over.
    if (sourceMaterial->HasProperty(Utilities::GradientScaleId) &&
        targetMaterial->HasProperty(Utilities::GradientScaleId))
    {
        fallback = Derived(sourceMaterial);
        fallback->SetTexture(Utilities::MainTextureId, targetMaterial->GetTexture(Utilities::MainTextureId));
        // These values belong with the atlas, so they must come from the target along with its
        // texture; the source's would describe a different atlas.
        for (std::int32_t id :
             {Utilities::GradientScaleId, Utilities::TextureWidthId, Utilities::TextureHeightId,
              Utilities::WeightNormalId, Utilities::WeightBoldId})
            fallback->SetFloat(id, targetMaterial->GetFloat(id));
    }
    else
        fallback = Material::New(targetMaterial);

    TMP_FallbackMaterial* record = NewRecord<TMP_FallbackMaterial>();
    record->baseId = sourceMaterial->GetInstanceID();
    record->baseMaterial = sourceMaterial;
    record->fallbackId = key;
    record->fallbackMaterial = fallback;
    // Starts at zero but is not queued, so an unused fallback stays registered until a reference
    // is removed or released.
    record->referenceCount = 0;
    statics->s_FallbackMaterials->Set(key, record);
    // Without this entry the reference methods could not find the record from the material alone,
    // and would do nothing.
    statics->s_FallbackMaterialLookup->Set(fallback->GetInstanceID(), key);
    return fallback;
}

void TMP_MaterialManager::AddFallbackMaterialReference(Material* fallbackMaterial)
{
    if (TMP_FallbackMaterial* record = FallbackRecordOf(fallbackMaterial))
        record->referenceCount += 1;
}

// Queues the record once nobody uses it, but leaves the pending flag as it is. The record then
// waits until ReleaseFallbackMaterial raises the flag or CleanupFallbackMaterials is called
// directly.
void TMP_MaterialManager::RemoveFallbackMaterialReference(Material* fallbackMaterial)
{
    if (TMP_FallbackMaterial* record = FallbackRecordOf(fallbackMaterial))
    {
        record->referenceCount -= 1;
        if (record->referenceCount < 1)
            Statics()->s_FallbackCleanupList->Add(record);
    }
}

// Gives back one reference and asks for a cleanup at the next render hook. The material stays
// alive until then, and a reference added in the meantime saves it.
void TMP_MaterialManager::ReleaseFallbackMaterial(Material* fallbackMaterial)
{
    if (TMP_FallbackMaterial* record = FallbackRecordOf(fallbackMaterial))
    {
        record->referenceCount -= 1;
        if (record->referenceCount <= 0)
            Statics()->s_FallbackCleanupList->Add(record);
    }
    Statics()->s_FallbackCleanupPending = true;
}

// Destroys the queued fallbacks that are still unused and still registered, then empties the
// queue.
void TMP_MaterialManager::CleanupFallbackMaterials()
{
    ManagerStatics* statics = Statics();
    FallbackList* queue = statics->s_FallbackCleanupList;
    for (std::int32_t i = 0; i < queue->GetCount(); ++i)
    {
        TMP_FallbackMaterial* record = queue->GetItem(i);
        // The record found a user after it was queued. It loses its place in the queue, and is
        // queued again when its count next falls below one.
        if (record->referenceCount > 0)
            continue;
        // A record queued twice finds its key gone (or taken by a newer record) the second time.
        TMP_FallbackMaterial* registered = nullptr;
        if (!statics->s_FallbackMaterials->TryGetValue(record->fallbackId, registered) ||
            registered != record)
            continue;
        statics->s_FallbackMaterials->Remove(record->fallbackId);
        if (Alive(record->fallbackMaterial))
        {
            // The lookup entry goes first, while the instance ID can still be read from the living
            // material.
            statics->s_FallbackMaterialLookup->Remove(record->fallbackMaterial->GetInstanceID());
            RazezAraruz::Object::DestroyImmediate(record->fallbackMaterial);
        }
    }
    queue->Clear();
}

// Shares the canvas path. Whichever hook fires first does the work and lowers the flag, so the
// other returns at once.
void TMP_MaterialManager::OnCameraPreRender(RazezAraruz::Camera*)
{
    OnCanvasWillRender();
}

void TMP_MaterialManager::OnCanvasWillRender()
{
    ManagerStatics* statics = Statics();
    if (!statics->s_FallbackCleanupPending)
        return;
    CleanupFallbackMaterials();
    statics->s_FallbackCleanupPending = false;
}

// Gives the destination the source's look while keeping its own atlas and the five values tied to
// it. Nothing happens unless both materials are alive and have the gradient scale.
void TMP_MaterialManager::CopyMaterialPresetProperties(Material* source, Material* destination)
{
    Utilities::InitializePropertyIds();
    if (!Alive(source) || !Alive(destination) || !source->HasProperty(Utilities::GradientScaleId) ||
        !destination->HasProperty(Utilities::GradientScaleId))
        return;
    // Atlas and values are read before the copy, which overwrites them, and written back after it.
    RazezAraruz::Texture* atlas = destination->GetTexture(Utilities::MainTextureId);
    const std::int32_t kept[] = {Utilities::GradientScaleId, Utilities::TextureWidthId,
                                 Utilities::TextureHeightId, Utilities::WeightNormalId,
                                 Utilities::WeightBoldId};
    float values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = destination->GetFloat(kept[i]);
    destination->CopyPropertiesFromMaterial(source);
    destination->set_shaderKeywords(source->get_shaderKeywords());
    destination->SetTexture(Utilities::MainTextureId, atlas);
    for (int i = 0; i < 5; ++i)
        destination->SetFloat(kept[i], values[i]);
}
RazezAraruz::Transform* TMP_MaterialManager::FindRootSortOverrideCanvas(RazezAraruz::Transform* transform)
{
    // The interface's stencil root is the same search.
    return RazezAraruz::UI::MaskUtilities::FindStencilRoot(transform);
}

// Turns the number of masks above the object into a stencil value with one low bit per mask: none
// gives 0, three give (1 << 3) - 1 = 7, eight or more give 255. A dead object, or one that is
// itself the stencil root, gives 0.
std::int32_t TMP_MaterialManager::GetStencilId(RazezAraruz::GameObject* object)
{
    // Eight masks fill the stencil's bits; deeper ones add nothing.
    constexpr std::int32_t kStencilBits = 8;
    if (!Alive(object))
        return 0;
    RazezAraruz::Transform* transform = object->get_transform();
    RazezAraruz::Transform* stop = FindRootSortOverrideCanvas(transform);
    if (Same(transform, stop))
        return 0;
    const std::int32_t masks = RazezAraruz::UI::MaskUtilities::CountMasksAbove(transform, stop);
    return masks >= kStencilBits ? 255 : (1 << masks) - 1;
}

// Lets the graphic apply its modifiers to the base. Without a living graphic the base is returned
// as it is, and a dead base gives null.
Material* TMP_MaterialManager::GetMaterialForRendering(RazezAraruz::UI::MaskableGraphic* graphic,
                                                       Material* baseMaterial)
{
    if (!Alive(baseMaterial))
        return nullptr;
    if (!Alive(graphic))
        return baseMaterial;
    return graphic->ApplyMaterialModifiers(baseMaterial);
}
} // namespace TextMesh

using TextMesh::ManagerStatics;
using TextMesh::TMP_FallbackMaterial;
using TextMesh::TMP_MaskingMaterial;
using TextMesh::TMP_MaterialManager;

namespace TextMesh
{
// The member list is included twice: here to define the members, and in the block below, under
// another macro, to register them. A member added to the list therefore reaches both places.
#define SCRIPTING_MEMBERS_DEFINE TMP_MaskingMaterial
#include "Managed/TextMesh/Materials/TMP_MaskingMaterial.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_MaskingMaterial, TextMesh::kTextMeshUtilityNamespace, "TMP_MaskingMaterial",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Materials/TMP_MaskingMaterial.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FallbackMaterial
#include "Managed/TextMesh/Materials/TMP_FallbackMaterial.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_FallbackMaterial, TextMesh::kTextMeshUtilityNamespace, "TMP_FallbackMaterial",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Materials/TMP_FallbackMaterial.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_MaterialManager
#include "Managed/TextMesh/Materials/TMP_MaterialManager.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_MaterialManager, TextMesh::kTextMeshUtilityNamespace, "TMP_MaterialManager",
                TextMesh::kTextMeshUtilityFileName)
{
    // Abstract and sealed together are how .NET marks a static class, one that can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Materials/TMP_MaterialManager.members.inc"
}
