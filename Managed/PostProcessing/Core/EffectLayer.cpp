#include "Managed/PostProcessing/Core/EffectLayer.h"

#include <algorithm>

#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
bool Alive(scripting::Object* object)
{
    return object != nullptr && RazezAraruz::Object::op_Implicit(static_cast<RazezAraruz::Object*>(object));
}

// Ordinal equality of two strings; null equals only null.
bool SameText(scripting::String* a, scripting::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    const std::int32_t length = scripting::StringLength(a);
    if (length != scripting::StringLength(b))
        return false;
    const char16_t* x = scripting::StringChars(static_cast<const scripting::String*>(a));
    const char16_t* y = scripting::StringChars(static_cast<const scripting::String*>(b));
    return std::equal(x, x + length, y);
}

scripting::ClassRecord* ClassOfType(scripting::SystemType* type)
{
    return type != nullptr ? scripting::TypeGetClass(type->m_Handle) : nullptr;
}
} // namespace

EffectOrderEntry* EffectOrderEntry::New(scripting::String* name)
{
    auto* entry = static_cast<EffectOrderEntry*>(scripting::ObjectNew(ManagedClass()));
    entry->qualifiedTypeName = name;
    return entry;
}

void PostProcessLayer::Construct()
{
    killNaNs = true;
    settingsDirty = true;
}

void PostProcessLayer::Reset()
{
    blendOrigin = get_transform();
}

void PostProcessLayer::Init(EffectResources* given)
{
    if (given != nullptr)
        resources = given;
    if (temporalAa == nullptr)
        temporalAa = TemporalAaPass::New();
    if (smaa == nullptr)
        smaa = SmaaPass::New();
    if (fxaa == nullptr)
        fxaa = FxaaOptions::New();
    if (dithering == nullptr)
        dithering = BlueNoiseDither::New();
    if (deferredFog == nullptr)
        deferredFog = DeferredFog::New();
}

void PostProcessLayer::OnEnable()
{
    Init(nullptr);
    if (!bundlesReady)
        BuildBundles();
}

void PostProcessLayer::OnDisable()
{
    if (bundles != nullptr)
    {
        BundleMap::Enumerator it = bundles->GetEnumerator();
        while (it.MoveNext())
            if (EffectBundle* bundle = it.Value())
                bundle->Release();
        bundles->Clear();
    }
    bundlesReady = false;
}

void PostProcessLayer::BuildBundles()
{
    if (bundlesReady)
        return;
    if (orderAfterOpaque == nullptr)
        orderAfterOpaque = OrderList::New();
    if (orderBeforeBuiltins == nullptr)
        orderBeforeBuiltins = OrderList::New();
    if (orderAfterBuiltins == nullptr)
        orderAfterBuiltins = OrderList::New();
    bundles = BundleMap::New();
    SettingsTypeMap::Enumerator types = EffectVolumeManager::get_instance()->settingsTypes->GetEnumerator();
    while (types.MoveNext())
    {
        scripting::SystemType* type = types.Key();
        RazezAraruz::ScriptableObject* made = RazezAraruz::ScriptableObject::CreateInstance(type);
        auto* settings =
            static_cast<EffectSettings*>(EffectBundle::Cast(made, EffectSettings::ManagedClass()));
        bundles->Add(type, EffectBundle::New(settings));
    }
    SyncOrder(orderAfterOpaque, InjectionPoint::AfterOpaque);
    SyncOrder(orderBeforeBuiltins, InjectionPoint::BeforeBuiltins);
    SyncOrder(orderAfterBuiltins, InjectionPoint::AfterBuiltins);
    orderByPoint = OrderByPointMap::New();
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::AfterOpaque), orderAfterOpaque);
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::BeforeBuiltins), orderBeforeBuiltins);
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::AfterBuiltins), orderAfterBuiltins);
    bundlesReady = true;
}

void PostProcessLayer::SyncOrder(OrderList* list, InjectionPoint point)
{
    if (list == nullptr)
        scripting::RaiseArgumentNull("list");
    // The custom effects of this point, in the map's order, with their names.
    scripting::List<EffectBundle*>* effects = scripting::List<EffectBundle*>::New();
    scripting::List<scripting::String*>* names = scripting::List<scripting::String*>::New();
    BundleMap::Enumerator it = bundles->GetEnumerator();
    while (it.MoveNext())
    {
        EffectBundle* bundle = it.Value();
        EffectAttribute* attribute = bundle != nullptr ? bundle->get_attribute() : nullptr;
        if (attribute == nullptr || attribute->injectionPoint != point || attribute->builtin)
            continue;
        effects->Add(bundle);
        names->Add(RazezAraruz::Events::detail::AssemblyQualifiedName(ClassOfType(it.Key())));
    }
    auto nameIndex = [&](scripting::String* name) -> std::int32_t
    {
        for (std::int32_t i = 0; i < names->m_Size; ++i)
            if (SameText(names->Data()[i], name))
                return i;
        return -1;
    };
    for (std::int32_t i = list->m_Size - 1; i >= 0; --i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        if (entry == nullptr || nameIndex(entry->qualifiedTypeName) < 0)
            list->RemoveAt(i);
    }
    for (std::int32_t e = 0; e < names->m_Size; ++e)
    {
        bool listed = false;
        for (std::int32_t i = 0; i < list->m_Size && !listed; ++i)
            listed = SameText(list->Data()[i]->qualifiedTypeName, names->Data()[e]);
        if (!listed)
            list->Add(EffectOrderEntry::New(names->Data()[e]));
    }
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        const std::int32_t found = nameIndex(entry->qualifiedTypeName);
        entry->bundle = found >= 0 ? effects->Data()[found] : nullptr;
    }
}

EffectBundle* PostProcessLayer::GetBundle(scripting::SystemType* type)
{
    if (bundles == nullptr)
        scripting::RaiseNullReference();
    return bundles->Get(type);
}

EffectBundle* PostProcessLayer::GetBundleOfClass(scripting::ClassRecord* klass)
{
    return GetBundle(RazezAraruz::Component::SystemTypeOf(klass));
}

bool PostProcessLayer::HasActiveEffects(InjectionPoint point, EffectRenderContext* context)
{
    OrderList* list = nullptr;
    if (orderByPoint == nullptr || !orderByPoint->TryGetValue(static_cast<std::int32_t>(point), list) ||
        list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        EffectBundle* bundle = entry != nullptr ? entry->bundle : nullptr;
        EffectSettings* settings = bundle != nullptr ? bundle->get_settings() : nullptr;
        if (settings != nullptr && settings->IsEnabledAndSupported(context))
            return true;
    }
    return false;
}

bool PostProcessLayer::HasAfterOpaqueEffects(EffectRenderContext* context)
{
    return HasActiveEffects(InjectionPoint::AfterOpaque, context);
}

void PostProcessLayer::ApplyOverrides(scripting::List<EffectSettings*>* settings, float factor)
{
    if (settings == nullptr)
        return;
    for (std::int32_t s = 0; s < settings->m_Size; ++s)
    {
        EffectSettings* from = settings->Data()[s];
        if (!Alive(from) || !from->active)
            continue;
        EffectSettings* target = GetBundleOfClass(from->m_Class)->get_settings();
        if (target == nullptr)
            continue;
        // The same type declares the same parameters in the same order; the shorter count guards a
        // settings object whose list was edited.
        const std::int32_t count = std::min(from->ParameterCount(), target->ParameterCount());
        for (std::int32_t i = 0; i < count; ++i)
        {
            EffectParameter* to = from->ParameterAt(i);
            EffectParameter* mine = target->ParameterAt(i);
            if (to != nullptr && mine != nullptr && to->overridden)
                mine->Interp(mine, to, factor);
        }
    }
}

void PostProcessLayer::ResetHistory()
{
    if (bundles == nullptr)
    {
        if (temporalAa != nullptr)
            temporalAa->ResetHistory();
        return;
    }
    BundleMap::Enumerator it = bundles->GetEnumerator();
    while (it.MoveNext())
        if (EffectBundle* bundle = it.Value())
            bundle->ResetHistory();
    if (temporalAa != nullptr)
        temporalAa->ResetHistory();
}

bool LayerRunning(PostProcessLayer* layer)
{
    return Alive(layer) && layer->get_enabled();
}

bool TemporalAaRunning(PostProcessLayer* layer)
{
    return LayerRunning(layer) && layer->antialiasing == AntialiasingMode::Temporal && layer->temporalAa != nullptr &&
           layer->temporalAa->IsSupported();
}

// ---- the volume manager's layer forms ----

void EffectVolumeManager::BlendSettings(PostProcessLayer* layer)
{
    if (layer == nullptr)
        scripting::RaiseArgumentNull("layer");
    for (std::int32_t b = 0; b < baseSettings->m_Size; ++b)
    {
        EffectSettings* base = baseSettings->Data()[b];
        if (base == nullptr)
            continue;
        EffectSettings* target = layer->GetBundleOfClass(base->m_Class)->get_settings();
        if (target == nullptr)
            continue;
        const std::int32_t count = std::min(base->ParameterCount(), target->ParameterCount());
        for (std::int32_t i = 0; i < count; ++i)
            if (EffectParameter* mine = target->ParameterAt(i);
                mine != nullptr && base->ParameterAt(i) != nullptr)
                mine->SetValue(base->ParameterAt(i));
    }
    WalkAffecting(layer->volumeMask, layer->blendOrigin, true, true,
                  [&](PostProcessVolume* volume, float factor)
                  { layer->ApplyOverrides(volume->get_profileInUse()->settings, factor); });
}

void EffectVolumeManager::GetActiveVolumes(PostProcessLayer* layer, VolumeList* results, bool skipDisabled,
                                           bool skipZeroWeights)
{
    if (layer == nullptr)
        scripting::RaiseArgumentNull("layer");
    GetActiveVolumesFor(layer->volumeMask, layer->blendOrigin, results, skipDisabled, skipZeroWeights);
}

PostProcessVolume* EffectVolumeManager::GetHighestPriorityVolume(PostProcessLayer* layer)
{
    if (layer == nullptr)
        scripting::RaiseArgumentNull("layer");
    return GetHighestPriorityVolumeForMask(layer->volumeMask);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_VALUE_TYPE(Vantorel::Post::AntialiasingMode, Vantorel::Post::kPostProcessingNamespace,
                     "AntialiasingMode", Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("None", 0);
    builder.Value("Fxaa", 1);
    builder.Value("Smaa", 2);
    builder.Value("Temporal", 3);
}

SCRIPTING_CLASS(EffectOrderEntry, kPostProcessingNamespace, "EffectOrderEntry", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&EffectOrderEntry::qualifiedTypeName>("qualifiedTypeName");
    builder.Field<&EffectOrderEntry::bundle>("bundle",
                                             scripting::kFieldPublic | scripting::kFieldNotSerialized);
}

SCRIPTING_CLASS(PostProcessLayer, kPostProcessingNamespace, "PostProcessLayer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>(kLayerMenuPath, kLayerMenuOrder);
    builder.Field<&PostProcessLayer::blendOrigin>("blendOrigin");
    builder.Field<&PostProcessLayer::volumeMask>("volumeMask");
    builder.Field<&PostProcessLayer::killNaNs>("killNaNs");
    builder.Field<&PostProcessLayer::antialiasing>("antialiasing");
    builder.Field<&PostProcessLayer::temporalAa>("temporalAa");
    builder.Field<&PostProcessLayer::smaa>("smaa");
    builder.Field<&PostProcessLayer::fxaa>("fxaa");
    builder.Field<&PostProcessLayer::deferredFog>("deferredFog");
    builder.Field<&PostProcessLayer::dithering>("dithering");
    builder.Field<&PostProcessLayer::resources>("resources");
    builder.Field<&PostProcessLayer::stopBeforeGrading>("stopBeforeGrading");
    builder.Field<&PostProcessLayer::orderAfterOpaque>("orderAfterOpaque", scripting::kFieldPrivate);
    builder.Field<&PostProcessLayer::orderBeforeBuiltins>("orderBeforeBuiltins", scripting::kFieldPrivate);
    builder.Field<&PostProcessLayer::orderAfterBuiltins>("orderAfterBuiltins", scripting::kFieldPrivate);
    builder.Field<&PostProcessLayer::orderByPoint>("orderByPoint",
                                                   scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::bundlesReady>("bundlesReady",
                                                   scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::bundles>("bundles",
                                              scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::settingsDirty>("settingsDirty", scripting::kFieldPrivate |
                                                                         scripting::kFieldNotSerialized);
    builder.Constructor<&PostProcessLayer::Construct>();
    builder.Method<&PostProcessLayer::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::OnDisable>("OnDisable", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::Reset>("Reset", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::Init>("Init");
    builder.Method<&PostProcessLayer::GetBundle>("GetBundle");
    builder.Method<&PostProcessLayer::HasAfterOpaqueEffects>("HasAfterOpaqueEffects");
    builder.Method<&PostProcessLayer::ApplyOverrides>("ApplyOverrides");
    builder.Method<&PostProcessLayer::ResetHistory>("ResetHistory");
    builder.Method<&PostProcessLayer::get_orderByPoint>("get_orderByPoint");
    builder.Method<&PostProcessLayer::set_orderByPoint>("set_orderByPoint");
    builder.Method<&PostProcessLayer::get_bundlesReady>("get_bundlesReady");
    builder.Method<&PostProcessLayer::set_bundlesReady>("set_bundlesReady");
}
