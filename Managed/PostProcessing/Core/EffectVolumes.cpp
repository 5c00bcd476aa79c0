/*
 * Keeps track of the enabled volumes and works out which of them affect a camera position, and how
 * strongly. Each volume registers itself under its game object's layer and reports later layer and
 * priority changes from Update. The manager, a single shared instance, caches one volume list per
 * layer mask and sorts a list only when it is next fetched after a change. WalkAffecting goes
 * through such a list in rising priority and hands each affecting volume with its weight to a
 * callback. The manager also holds one default settings object per effect type, found by scanning
 * the loaded types.
 */
#include "Managed/PostProcessing/Core/EffectVolumes.h"

#include "Managed/PostProcessing/Core/EffectLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/SceneQueries.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
namespace
{
// Bit n of the mask stands for layer n: mask 5 has bits 0 and 2 set, so layer 2 is in it and layer
// 1 is not. The layer is reduced to 0..31 first, because a shift by 32 or more would be undefined.
bool MaskHasLayer(std::int32_t mask, std::int32_t layer)
{
    const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(layer) & 31u);
    return (static_cast<std::uint32_t>(mask) & bit) != 0;
}

// An engine object can be destroyed while managed references to it remain, so a pointer test alone
// is not enough. The cast is unchecked: pass only objects that derive from the engine's Object.
bool Alive(scripting::Object* object)
{
    return object != nullptr && RazezAraruz::Object::op_Implicit(static_cast<RazezAraruz::Object*>(object));
}

// 1.7 gives 1 and -0.2 gives 0. NaN gives 0 as well, because std::max keeps its first argument
// when the comparison is false.
float Clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

// The visitor may change the contents of a list, as Register and Unregister do, but must not add
// or remove masks, since that would invalidate the running enumerator.
template <class F>
void ForEachCachedList(SortedVolumeMap* map, F&& visit)
{
    SortedVolumeMap::Enumerator lists = map->GetEnumerator();
    while (lists.MoveNext())
        visit(lists.Key(), lists.Value());
}
} // namespace

// ---- PostProcessVolume ----

void PostProcessVolume::Construct()
{
    weight = 1.0f;
}

std::int32_t PostProcessVolume::Layer()
{
    return get_gameObject()->get_layer();
}

// Records the layer the volume was registered under, which Update needs later to take it out of
// the right lists. previousPriority is left alone, so a priority that differs from it makes the
// first Update mark the layer for sorting.
void PostProcessVolume::OnEnable()
{
    const std::int32_t layer = Layer();
    EffectVolumeManager::get_instance()->Register(this, layer);
    previousLayer = layer;
    tempColliders = scripting::List<RazezAraruz::Collider*>::New();
}

void PostProcessVolume::OnDisable()
{
    // Nothing to leave when the registry is gone (torn down before its volumes).
    if (EffectVolumeManager* manager = EffectVolumeManager::Existing())
        manager->Unregister(this, Layer());
}

void PostProcessVolume::Update()
{
    const std::int32_t layer = Layer();
    // The layer is handled before the priority, so that SetLayerDirty below marks the lists the
    // volume is in now, not the ones it has just left.
    if (layer != previousLayer)
    {
        EffectVolumeManager::get_instance()->UpdateVolumeLayer(this, previousLayer, layer);
        previousLayer = layer;
    }
    if (priority != previousPriority)
    {
        EffectVolumeManager::get_instance()->SetLayerDirty(layer);
        previousPriority = priority;
    }
}

// Gives the volume its own profile on first use, filled with copies of the shared profile's
// settings, so edits made through it do not reach the shared asset. Without a shared profile it
// starts empty. Once made it is kept, and settings added to the shared profile afterwards do not
// appear in it.
EffectProfile* PostProcessVolume::get_profile()
{
    if (instanceProfile == nullptr)
    {
        instanceProfile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
        if (sharedProfile != nullptr)
        {
            for (std::int32_t i = 0; i < sharedProfile->Count(); ++i)
            {
                EffectSettings* source = sharedProfile->At(i);
                if (!Alive(source))
                    continue;
                instanceProfile->settings->Add(RazezAraruz::Object::Instantiate<EffectSettings>(source));
            }
        }
    }
    return instanceProfile;
}

// ---- EffectVolumeManager ----

EffectVolumeManager* EffectVolumeManager::get_instance()
{
    auto* statics = scripting::StaticsOf<EffectVolumeManager, EffectVolumeManagerStatics>();
    if (statics->s_Instance == nullptr)
    {
        auto* made = static_cast<EffectVolumeManager*>(scripting::ObjectNew(ManagedClass()));
        // Stored before Construct runs, because Construct creates settings objects and code run by
        // that may ask for the manager. It then finds this one, though still partly filled,
        // instead of making a second.
        statics->s_Instance = made;
        made->Construct();
    }
    return statics->s_Instance;
}

// Answers null when there is no manager and never makes one, so teardown code can ask without
// bringing the manager back.
EffectVolumeManager* EffectVolumeManager::Existing()
{
    return scripting::StaticsOf<EffectVolumeManager, EffectVolumeManagerStatics>()->s_Instance;
}

// Destroys the default settings and drops the manager. A later get_instance starts with empty
// lists, so volumes registered before have to register again to be found.
void EffectVolumeManager::ReleaseInstance()
{
    auto* statics = scripting::StaticsOf<EffectVolumeManager, EffectVolumeManagerStatics>();
    if (statics->s_Instance == nullptr)
        return;
    statics->s_Instance->CleanEffectTypes();
    statics->s_Instance = nullptr;
}

void EffectVolumeManager::Construct()
{
    sortedVolumes = SortedVolumeMap::New();
    volumes = VolumeList::New();
    sortNeeded = SortNeededMap::New();
    baseSettings = scripting::List<EffectSettings*>::New();
    tempColliders = scripting::List<RazezAraruz::Collider*>::New(kColliderScratchCapacity);
    settingsTypes = SettingsTypeMap::New();
    // Must come last: it starts with CleanEffectTypes, which uses settingsTypes and baseSettings
    // straight away.
    ReloadEffectTypes();
}

void EffectVolumeManager::CleanEffectTypes()
{
    settingsTypes->Clear();
    // The default settings are engine objects made by this manager, so they are destroyed one by
    // one; clearing the list alone would only drop the references.
    for (std::int32_t i = 0; i < baseSettings->m_Size; ++i)
        EffectUtils::SafeDestroy(baseSettings->Data()[i]);
    baseSettings->Clear();
}

void EffectVolumeManager::ReloadEffectTypes()
{
    CleanEffectTypes();
    scripting::ClassRecord* settingsClass = EffectSettings::ManagedClass();
    LoadedTypeCursor* types = EffectUtils::AllLoadedTypes()->GetEnumerator();
    while (types->MoveNext())
    {
        scripting::SystemType* type = types->get_Current();
        scripting::ClassRecord* klass = type != nullptr ? scripting::TypeGetClass(type->m_Handle) : nullptr;
        if (klass == nullptr || !scripting::ClassIsSubclassOf(klass, settingsClass, false))
            continue;
        // Abstract settings classes cannot be instantiated, and concrete ones without an
        // EffectAttribute have no renderer to be paired with, so both are passed over.
        if ((scripting::ClassGetFlags(klass) & scripting::kTypeAbstract) != 0)
            continue;
        scripting::Array* found =
            scripting::ClassGetCustomAttributes(klass, EffectAttribute::ManagedClass(), false);
        if (found == nullptr || scripting::ArrayLength(found) == 0)
            continue;
        auto* attribute = static_cast<EffectAttribute*>(EffectBundle::Cast(
            scripting::ArrayData<scripting::Object*>(found)[0], EffectAttribute::ManagedClass()));
        settingsTypes->Add(type, attribute);
        RazezAraruz::ScriptableObject* made = RazezAraruz::ScriptableObject::CreateInstance(type);
        auto* settings = static_cast<EffectSettings*>(EffectBundle::Cast(made, settingsClass));
        // Marks every parameter as overridden, `enabled` included, so a default object has a value
        // in force for each. SetAllOverridesTo does nothing while the parameter list is null, so
        // this relies on CreateInstance having run OnEnable.
        settings->SetAllOverridesTo(true, false);
        baseSettings->Add(settings);
    }
    types->Dispose();
}

// Matches the exact class: a class derived from a registered effect does not find its base's
// defaults. Null when the type has none.
EffectSettings* EffectVolumeManager::BaseSettingsOf(scripting::ClassRecord* klass)
{
    for (std::int32_t i = 0; i < baseSettings->m_Size; ++i)
        if (EffectSettings* settings = baseSettings->Data()[i];
            settings != nullptr && settings->m_Class == klass)
            return settings;
    return nullptr;
}

// Marks only masks that already have a cached list. For other masks GrabVolumes sets the flag
// itself when it builds the list.
void EffectVolumeManager::SetLayerDirty(std::int32_t layer)
{
    // Collect first: setting a flag changes the map's version.
    std::vector<std::int32_t> masks;
    ForEachCachedList(sortedVolumes,
                      [&](std::int32_t mask, VolumeList*)
                      {
                          if (MaskHasLayer(mask, layer))
                              masks.push_back(mask);
                      });
    for (std::int32_t mask : masks)
        sortNeeded->Set(mask, true);
}

// Remove and add, even for a mask that holds both layers: with mask 3, a move from layer 0 to 1
// takes the volume out and puts it back at the end. Among equal priorities it therefore comes last
// afterwards.
void EffectVolumeManager::UpdateVolumeLayer(PostProcessVolume* volume, std::int32_t previousLayer,
                                            std::int32_t newLayer)
{
    Unregister(volume, previousLayer);
    Register(volume, newLayer);
}

// Appends the volume to the master list and to each cached list whose mask has the layer, then
// marks those lists for sorting, since the end is rarely its place. Nothing checks for duplicates:
// a volume registered twice is listed and visited twice.
void EffectVolumeManager::Register(PostProcessVolume* volume, std::int32_t layer)
{
    if (volume == nullptr)
        scripting::RaiseArgumentNull("volume");
    volumes->Add(volume);
    ForEachCachedList(sortedVolumes,
                      [&](std::int32_t mask, VolumeList* list)
                      {
                          if (MaskHasLayer(mask, layer))
                              list->Add(volume);
                      });
    SetLayerDirty(layer);
}

void EffectVolumeManager::RegisterOnItsLayer(PostProcessVolume* volume)
{
    if (volume == nullptr)
        scripting::RaiseArgumentNull("volume");
    Register(volume, volume->Layer());
}

// The layer must be the one the volume was registered under, or cached lists keep it. No list is
// marked for sorting, because taking an element out leaves the rest in order.
void EffectVolumeManager::Unregister(PostProcessVolume* volume, std::int32_t layer)
{
    if (volume == nullptr)
        scripting::RaiseArgumentNull("volume");
    volumes->Remove(volume);
    ForEachCachedList(sortedVolumes,
                      [&](std::int32_t mask, VolumeList* list)
                      {
                          if (MaskHasLayer(mask, layer))
                              list->Remove(volume);
                      });
}

void EffectVolumeManager::UnregisterOnItsLayer(PostProcessVolume* volume)
{
    if (volume == nullptr)
        scripting::RaiseArgumentNull("volume");
    Unregister(volume, volume->Layer());
}

// Returns the cached list itself, not a copy, so callers must not change it. The list can hold
// volumes destroyed since it was built, which callers have to skip.
VolumeList* EffectVolumeManager::GrabVolumes(std::int32_t mask)
{
    VolumeList* list = nullptr;
    if (!sortedVolumes->TryGetValue(mask, list))
    {
        list = VolumeList::New();
        for (std::int32_t i = 0; i < volumes->m_Size; ++i)
        {
            PostProcessVolume* volume = volumes->Data()[i];
            // The layer is read from the game object at this moment, because the master list does
            // not store it.
            if (!Alive(volume) || !MaskHasLayer(mask, volume->Layer()))
                continue;
            list->Add(volume);
            // Set only when a volume is added. An empty list gets no flag and is not sorted until
            // Register puts something in it.
            sortNeeded->Set(mask, true);
        }
        sortedVolumes->Add(mask, list);
    }
    bool needed = false;
    if (sortNeeded->TryGetValue(mask, needed) && needed)
    {
        sortNeeded->Set(mask, false);
        SortByPriority(list);
    }
    return list;
}

// Insertion sort in place, lowest priority first, so that the highest is visited last. Priorities
// 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. A list that is already in order costs one comparison
// per element. Entries are read without a null test, which holds because Register refuses null.
void EffectVolumeManager::SortByPriority(VolumeList* list)
{
    PostProcessVolume** data = list->Data();
    for (std::int32_t i = 1; i < list->m_Size; ++i)
    {
        PostProcessVolume* moving = data[i];
        std::int32_t j = i - 1;
        // Strictly greater only: equal priorities keep their order. NaN priorities compare false
        // and stay where they are.
        while (j >= 0 && data[j]->priority > moving->priority)
        {
            data[j + 1] = data[j];
            --j;
        }
        data[j + 1] = moving;
    }
}

// Looks only at a list that is already cached and does not build one: a mask that was never
// fetched gives null. It scans all entries, so a pending sort does not matter. The first of
// several equal priorities wins, and a priority of NaN or minus infinity is never chosen.
PostProcessVolume* EffectVolumeManager::GetHighestPriorityVolumeForMask(std::int32_t mask)
{
    VolumeList* list = nullptr;
    if (!sortedVolumes->TryGetValue(mask, list))
        return nullptr;
    PostProcessVolume* highest = nullptr;
    float best = -std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        PostProcessVolume* volume = list->Data()[i];
        if (volume != nullptr && volume->priority > best)
        {
            best = volume->priority;
            highest = volume;
        }
    }
    return highest;
}

// Makes a hidden game object with a global volume whose own profile holds the given settings. A
// null array counts as empty; a null entry, an entry of another type or two entries of the same
// class raise.
PostProcessVolume* EffectVolumeManager::QuickVolume(std::int32_t layer, float priority,
                                                    scripting::Array* settings)
{
    // The settings are checked before anything is made: a refused call leaves no hidden, unsaved
    // game object behind.
    const std::size_t count = settings != nullptr ? scripting::ArrayLength(settings) : 0;
    scripting::Object** given = count > 0 ? scripting::ArrayData<scripting::Object*>(settings) : nullptr;
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* effect =
            static_cast<EffectSettings*>(EffectBundle::Cast(given[i], EffectSettings::ManagedClass()));
        if (effect == nullptr)
            scripting::RaiseNullReference();
        // Compares with the earlier entries only; those have already passed the null test, so
        // reading their class is valid.
        for (std::size_t j = 0; j < i; ++j)
            if (given[j]->m_Class == effect->m_Class)
                EffectProfile::RaiseAlreadyPresent(effect->m_Class);
    }
    auto* object =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    object->ConstructWithName(scripting::StringNew(kQuickVolumeName));
    // Set before the component is added, because the volume's OnEnable reads the game object's
    // layer to register itself.
    object->set_layer(layer);
    object->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kQuickVolumeHideFlags));
    PostProcessVolume* volume = object->AddComponent<PostProcessVolume>();
    if (volume == nullptr)
        scripting::RaiseNullReference();
    // The volume may already be registered at this point. Update later sees that the priority
    // differs from previousPriority and marks the layer for sorting.
    volume->priority = priority;
    volume->isGlobal = true;
    // The new volume has no shared profile, so this creates an empty one of its own. The given
    // settings objects themselves are passed to it, not copies.
    EffectProfile* profile = volume->get_profile();
    for (std::size_t i = 0; i < count; ++i)
        profile->AddSettingsObject(static_cast<EffectSettings*>(given[i]));
    return volume;
}

// The shared walk behind the volume queries: it calls visit for each affecting volume, lowest
// priority first, with a weight from 0 to 1. Visit must not register or unregister volumes, since
// the walk runs over the cached list.
void EffectVolumeManager::WalkAffecting(std::int32_t mask, RazezAraruz::Transform* origin, bool skipDisabled,
                                        bool skipZeroWeights,
                                        const std::function<void(PostProcessVolume*, float)>& visit)
{
    // Without a live origin there is no position to measure from, so only global volumes can take
    // part; the zero point is just a placeholder that is never measured against.
    const bool globalOnly = !Alive(origin);
    const RazezAraruz::Vector3 point = globalOnly ? RazezAraruz::Vector3{0, 0, 0} : origin->get_position();
    VolumeList* list = GrabVolumes(mask);
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        PostProcessVolume* volume = list->Data()[i];
        if (!Alive(volume))
            continue;
        if (skipDisabled && !volume->get_enabled())
            continue;
        if (volume->get_profileInUse() == nullptr)
            continue;
        // Must come before Clamp01, which would otherwise turn an infinite weight into full
        // effect.
        if (!std::isfinite(volume->weight))
            continue;
        // Tests the volume's own weight only. A volume whose weight fades to 0 through distance is
        // still visited, with weight 0.
        if (skipZeroWeights && volume->weight <= 0.0f)
            continue;
        const float weight = Clamp01(volume->weight);
        if (volume->isGlobal)
        {
            visit(volume, weight);
            continue;
        }
        if (globalOnly || std::isnan(volume->blendDistance))
            continue;
        // The scratch list is shared by all volumes of the walk, so it is emptied before each use.
        // A local volume without any collider has no shape and affects nothing.
        tempColliders->Clear();
        volume->get_gameObject()->GetComponents<RazezAraruz::Collider>(tempColliders);
        if (tempColliders->m_Size == 0)
            continue;
        // Stays infinite when all colliders are disabled or destroyed, and the volume then fails
        // the test against any finite band. The nearest collider decides when there are several.
        float closest = std::numeric_limits<float>::infinity();
        for (std::int32_t c = 0; c < tempColliders->m_Size; ++c)
        {
            RazezAraruz::Collider* collider = tempColliders->Data()[c];
            if (!Alive(collider) || !collider->get_enabled())
                continue;
            const RazezAraruz::Vector3 p = collider->ClosestPoint(point);
            // Half of each difference is squared, so `closest` is a quarter of the squared
            // distance. With a blendDistance of 2 the band is 4: a point 2 units away gives 1 and
            // a factor of 1 - 1/4 = 0.75, and the factor reaches 0 at 4 units, twice the
            // blendDistance. A point inside the collider gives 0 and the full weight.
            const float hx = (p.x - point.x) / 2.0f;
            const float hy = (p.y - point.y) / 2.0f;
            const float hz = (p.z - point.z) / 2.0f;
            closest = std::min(closest, hx * hx + hy * hy + hz * hz);
        }
        // Emptied before visit is called, so no collider is kept referenced between walks.
        tempColliders->Clear();
        const float band = volume->blendDistance * volume->blendDistance;
        if (!(closest <= band))
            continue;
        float factor = 1.0f;
        // With a band of 0 only a point inside or touching a collider gets this far, and it keeps
        // the factor 1; dividing would be 0 by 0.
        if (band > 0.0f)
            factor = 1.0f - closest / band;
        visit(volume, factor * weight);
    }
}

// Appends to results without clearing it, in the order of the walk, lowest priority first. Callers
// that reuse a list must empty it themselves.
void EffectVolumeManager::GetActiveVolumesFor(std::int32_t mask, RazezAraruz::Transform* origin,
                                              VolumeList* results, bool skipDisabled, bool skipZeroWeights)
{
    if (results == nullptr)
        scripting::RaiseArgumentNull("results");
    WalkAffecting(mask, origin, skipDisabled, skipZeroWeights,
                  [&](PostProcessVolume* volume, float) { results->Add(volume); });
}

void DisposeProfile(EffectProfile* profile, bool withSettings)
{
    if (profile == nullptr)
        return;
    // The settings are reached through the profile, so they are destroyed before it. Without
    // withSettings they stay alive for whoever else holds them.
    if (withSettings)
        for (std::int32_t i = 0; i < profile->Count(); ++i)
            EffectUtils::SafeDestroy(profile->At(i));
    EffectUtils::SafeDestroy(profile);
}

void DisposeVolume(PostProcessVolume* volume, bool withProfile, bool withGameObject)
{
    if (volume == nullptr)
        return;
    if (withProfile)
        DisposeProfile(volume->get_profileInUse(), true);
    // Fetched before the volume is destroyed, since a destroyed component can no longer be asked
    // for its game object.
    RazezAraruz::GameObject* object = Alive(volume) ? volume->get_gameObject() : nullptr;
    EffectUtils::SafeDestroy(volume);
    if (withGameObject)
        EffectUtils::SafeDestroy(object);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(PostProcessVolume, kPostProcessingNamespace, "PostProcessVolume", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>(kVolumeMenuPath, kVolumeMenuOrder);
    builder.Field<&PostProcessVolume::sharedProfile>("sharedProfile");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&PostProcessVolume::isGlobal>("isGlobal"),
        "A global volume is applied to the whole scene.");
    auto& distance = builder.Field<&PostProcessVolume::blendDistance>("blendDistance");
    // The bounds here and on weight are metadata on the fields. The walk does not rely on them: it
    // checks and clamps the weight itself and squares the distance.
    scripting::AddAttribute<LowerBoundAttribute>(distance, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        distance,
        "Outer distance to start blending from. A value of 0 means no blending and the volume overrides "
        "will be applied immediatly upon entry.");
    auto& weight = builder.Field<&PostProcessVolume::weight>("weight");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(weight, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        weight,
        "Total weight of this volume in the scene. 0 means it won't do anything, 1 means full effect.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&PostProcessVolume::priority>("priority"),
        "Volume priority in the stack. Higher number means higher priority. Negative values are supported.");
    // This field and the three after it are working state, kept out of the saved data.
    builder.Field<&PostProcessVolume::previousLayer>("m_PreviousLayer", scripting::kFieldPrivate |
                                                                            scripting::kFieldNotSerialized);
    builder.Field<&PostProcessVolume::previousPriority>(
        "m_PreviousPriority", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessVolume::tempColliders>("m_TempColliders", scripting::kFieldPrivate |
                                                                            scripting::kFieldNotSerialized);
    // Published under a name that differs from the C++ member, so lookups by name must use this
    // one.
    builder.Field<&PostProcessVolume::instanceProfile>(
        "m_InternalProfile", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&PostProcessVolume::Construct>();
    builder.Method<&PostProcessVolume::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&PostProcessVolume::OnDisable>("OnDisable", scripting::kMethodPrivate);
    builder.Method<&PostProcessVolume::Update>("Update", scripting::kMethodPrivate);
    builder.Method<&PostProcessVolume::get_profile>("get_profile");
    builder.Method<&PostProcessVolume::set_profile>("set_profile");
    builder.Method<&PostProcessVolume::get_profileInUse>("get_profileInUse", scripting::kMethodPublic);
    builder.Method<&PostProcessVolume::HasInstanceProfile>("HasInstanceProfile");
}

// No constructor is registered; get_instance creates the object and calls Construct itself.
SCRIPTING_CLASS(EffectVolumeManager, kPostProcessingNamespace, "EffectVolumeManager", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    scripting::StaticField<&EffectVolumeManagerStatics::s_Instance>(builder, "s_Instance");
    builder.Field<&EffectVolumeManager::sortedVolumes>("m_SortedVolumes", scripting::kFieldPrivate);
    builder.Field<&EffectVolumeManager::volumes>("m_Volumes", scripting::kFieldPrivate);
    builder.Field<&EffectVolumeManager::sortNeeded>("m_SortNeeded", scripting::kFieldPrivate);
    builder.Field<&EffectVolumeManager::baseSettings>("m_BaseSettings", scripting::kFieldPrivate);
    builder.Field<&EffectVolumeManager::tempColliders>("m_TempColliders", scripting::kFieldPrivate);
    builder.Field<&EffectVolumeManager::settingsTypes>("settingsTypes", scripting::kFieldPublic);
    builder.Method<&EffectVolumeManager::get_instance>("get_instance");
    builder.Method<&EffectVolumeManager::ReloadEffectTypes>("ReloadEffectTypes", scripting::kMethodPrivate);
    builder.Method<&EffectVolumeManager::CleanEffectTypes>("CleanEffectTypes", scripting::kMethodPrivate);
    builder.Method<&EffectVolumeManager::SetLayerDirty>("SetLayerDirty", scripting::kMethodPublic);
    builder.Method<&EffectVolumeManager::UpdateVolumeLayer>("UpdateVolumeLayer", scripting::kMethodPublic);
    builder.Method<&EffectVolumeManager::Register>("Register", scripting::kMethodPublic);
    // Shares its runtime name with the method above, as Unregister and GetHighestPriorityVolume do
    // with their second forms. Only the parameters tell the overloads apart, so a lookup by name
    // alone is ambiguous.
    builder.Method<&EffectVolumeManager::RegisterOnItsLayer>("Register", scripting::kMethodPublic);
    builder.Method<&EffectVolumeManager::Unregister>("Unregister", scripting::kMethodPublic);
    builder.Method<&EffectVolumeManager::UnregisterOnItsLayer>("Unregister", scripting::kMethodPublic);
    builder.Method<&EffectVolumeManager::GrabVolumes>("GrabVolumes", scripting::kMethodPrivate);
    builder.Method<&EffectVolumeManager::SortByPriority>("SortByPriority", scripting::kMethodPrivate);
    builder.Method<&EffectVolumeManager::GetHighestPriorityVolumeForMask>("GetHighestPriorityVolume");
    builder.Method<&EffectVolumeManager::QuickVolume>("QuickVolume");
    builder.Method<&EffectVolumeManager::BlendSettings>("BlendSettings");
    builder.Method<&EffectVolumeManager::GetActiveVolumes>("GetActiveVolumes");
    builder.Method<&EffectVolumeManager::GetHighestPriorityVolume>("GetHighestPriorityVolume");
}
