/*
 * Runs a camera's post-processing: it keeps a bundle per effect type, blends volume settings into
 * those bundles and records the frame into four command buffers attached to the camera. On the
 * built-in pipeline OnEnable builds and attaches, OnPreCull records through BuildCommandBuffers,
 * OnPreRender records again for the right stereo eye, and OnPostRender undoes the temporal jitter.
 * Stages pass the image on through the context's source and destination, and hand over the id of
 * their temporary so that it is released after its last read. settingsDirty limits blending to
 * once per recording, while nanKilled tells the chain that no NaN-stopping copy is needed.
 */
#include "Managed/PostProcessing/Core/EffectLayer.h"

#include <algorithm>

#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/Grain.h"
#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/ChromaticAberration.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/LensDistortion.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Core/MotionBlur.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Core/TextureBlender.h"
#include "Managed/PostProcessing/Utilities/ConstantNames.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;
namespace
{
RR::RenderTargetIdentifier CameraTarget()
{
    return RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
}

RR::CommandBuffer* NamedBuffer(const char* name)
{
    RR::CommandBuffer* buffer = RR::CommandBuffer::New();
    buffer->set_name(scripting::StringNew(name));
    return buffer;
}

// The order list of a point (null when the layer holds none).
OrderList* ListAt(OrderByPointMap* map, InjectionPoint point)
{
    OrderList* list = nullptr;
    if (map == nullptr || !map->TryGetValue(static_cast<std::int32_t>(point), list))
        return nullptr;
    return list;
}

// A screen-sized temporary of the source format (no depth, bilinear).
void ScreenTemporary(EffectRenderContext* context, RR::CommandBuffer* cmd, std::int32_t id, std::int32_t readWrite)
{
    context->GetScreenTemporary(cmd, id, 0, context->sourceFormat, readWrite, 1, 0, 0);
}
// The downcast is unchecked, so the object handed in must really be an engine object. The null
// test comes first; the engine's own conversion then decides whether a non-null reference still
// counts as existing.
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

// An effect of the built-in stack that draws a full image of its own (depth of field, motion blur):
// it writes a new screen temporary, which becomes the source of what follows; the caller releases it.
std::int32_t RenderIntoTemporary(EffectRenderer* renderer, EffectRenderContext* context, TargetIdPool* pool)
{
    // The id comes back to RenderBuiltins, which releases it after the composite draw. Releasing
    // it here would take away the texture that context->source now names. The destination is put
    // back so that the next effect, or the composite, still aims at the stage's own target.
    const std::int32_t temp = pool->Take();
    ScreenTemporary(context, context->command, temp, 0);
    const RR::RenderTargetIdentifier kept = context->destination;
    context->destination = RR::RenderTargetIdentifier::Of(temp);
    renderer->Render(context);
    context->source = context->destination;
    context->destination = kept;
    return temp;
}
} // namespace

EffectOrderEntry* EffectOrderEntry::New(scripting::String* name)
{
    auto* entry = static_cast<EffectOrderEntry*>(scripting::ObjectNew(ManagedClass()));
    entry->qualifiedTypeName = name;
    return entry;
}

// Starting dirty makes the first recording blend the volumes; otherwise BlendIfNeeded would return
// early and the bundles would keep the defaults they were created with.
void PostProcessLayer::Construct()
{
    killNaNs = true;
    settingsDirty = true;
}

// Volumes are weighed from this transform, so a reset layer measures from its own position until
// another origin is assigned.
void PostProcessLayer::Reset()
{
    blendOrigin = get_transform();
}

// Fills gaps without replacing anything: a null argument keeps the present resources, and an
// options object that already exists keeps its values. That is what lets OnEnable call it with
// null each time without losing the layer's configuration.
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
    if (diagnostics == nullptr)
        diagnostics = EffectDebugLayer::New();
}

// Init has to come first because diagnostics is used here without a null check. The sheet cache
// and the id pool are made anew on each enabling, while the histogram object is kept and reused.
// With a custom pipeline active no buffers are attached, and the camera callbacks return early
// too.
void PostProcessLayer::OnEnable()
{
    Init(nullptr);
    if (!bundlesReady)
        BuildBundles();
    sheets = EffectSheetCache::New();
    targetPool = TargetIdPool::New();
    if (logHistogram == nullptr)
        logHistogram = LuminanceHistogram::New();
    diagnostics->OnEnable();
    if (!EffectUtils::get_customPipelineActive())
        SetupCameraBuffers();
}

// Detaches the buffers and then releases what the layer made. The buffer objects, the order lists
// and the options objects stay referenced, so a later OnEnable picks them up again.
void PostProcessLayer::OnDisable()
{
    if (targetCamera != nullptr && RazezAraruz::Object::op_Implicit(targetCamera))
    {
        // These event and buffer pairs must match the ones SetupCameraBuffers adds. A pair that
        // differs would leave a buffer attached to the camera, replaying its last recorded
        // commands after the layer is off. A buffer that was not made yet is skipped.
        const struct
        {
            std::int32_t event;
            RR::CommandBuffer* buffer;
        } attached[] = {{kEventBeforeReflections, cmdBeforeReflections},
                        {kEventBeforeLighting, cmdBeforeLighting},
                        {kEventOpaque, cmdOpaque},
                        {kEventMain, cmdMain}};
        for (const auto& a : attached)
            if (a.buffer != nullptr)
                targetCamera->RemoveCommandBuffer(static_cast<RR::CameraEvent>(a.event), a.buffer);
    }
    if (temporalAa != nullptr)
        temporalAa->Release();
    if (logHistogram != nullptr)
        logHistogram->Release();
    if (sheets != nullptr)
        sheets->ReleaseAll();
    if (bundles != nullptr)
    {
        // Bundles are released before the map is cleared, since the map is how they are reached
        // here.
        BundleMap::Enumerator it = bundles->GetEnumerator();
        while (it.MoveNext())
            if (EffectBundle* bundle = it.Value())
                bundle->Release();
        bundles->Clear();
    }
    if (diagnostics != nullptr)
        diagnostics->OnDisable();
    // The blender is process-wide: any layer going away releases its textures, which the next
    // frame's blends make again.
    if (TextureBlender* blender = TextureBlender::Existing())
    {
        blender->ReleaseAll();
        // Nor does it keep this layer's buffers and sheets from being collected.
        if (blender->command != nullptr && (blender->command == cmdMain || blender->command == cmdOpaque))
        {
            blender->command = nullptr;
            blender->sheets = nullptr;
            blender->resources = nullptr;
        }
    }
    // Makes the next OnEnable run BuildBundles again. The map emptied above would otherwise stay
    // empty, and the lookups during recording would find no effects.
    bundlesReady = false;
}

// Creates a settings instance and a bundle for each registered settings type, then ties the custom
// effects to their injection points. Each layer has its own instances because blending writes into
// them; sharing them would let two layers overwrite each other's values. The flag makes a second
// call a no-op until OnDisable clears it.
void PostProcessLayer::BuildBundles()
{
    if (bundlesReady)
        return;
    // The lists are created just when missing, because their entries hold the chosen order of the
    // custom effects. Replacing them here would lose that order on each enabling.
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
    // SyncOrder reads the bundle map, so these calls must follow the loop that fills it.
    // orderByPoint is then built over the same three list objects, so a change to a list shows
    // through the map as well.
    SyncOrder(orderAfterOpaque, InjectionPoint::AfterOpaque);
    SyncOrder(orderBeforeBuiltins, InjectionPoint::BeforeBuiltins);
    SyncOrder(orderAfterBuiltins, InjectionPoint::AfterBuiltins);
    orderByPoint = OrderByPointMap::New();
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::AfterOpaque), orderAfterOpaque);
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::BeforeBuiltins), orderBeforeBuiltins);
    orderByPoint->Add(static_cast<std::int32_t>(InjectionPoint::AfterBuiltins), orderAfterBuiltins);
    bundlesReady = true;
}

// Brings a stored order in line with the effects that exist now, in three passes: drop unknown
// names, append new ones at the end, then bind bundles. With a stored order of B, X, A and
// existing effects A, B, C, X is dropped and C appended, giving B, A, C; the relative order of the
// survivors is untouched.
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
        // Built-in effects are left out because RenderBuiltins draws them in a fixed order.
        // Listing them here as well would draw them twice.
        if (attribute == nullptr || attribute->injectionPoint != point || attribute->builtin)
            continue;
        // The two lists grow together and stay parallel: the index found for a name is also the
        // index of its bundle in the last pass.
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
    // Runs from the end so that RemoveAt shifts only entries that were already examined; going
    // forward would skip the entry after each removal.
    for (std::int32_t i = list->m_Size - 1; i >= 0; --i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        if (entry == nullptr || nameIndex(entry->qualifiedTypeName) < 0)
            list->RemoveAt(i);
    }
    for (std::int32_t e = 0; e < names->m_Size; ++e)
    {
        bool listed = false;
        // Entries are read without a null check because the pass above has removed null ones.
        for (std::int32_t i = 0; i < list->m_Size && !listed; ++i)
            listed = SameText(list->Data()[i]->qualifiedTypeName, names->Data()[e]);
        if (!listed)
            list->Add(EffectOrderEntry::New(names->Data()[e]));
    }
    // Bundles are rebound on each call since BuildBundles makes new ones. An entry kept from an
    // earlier enabling would otherwise still point to a released bundle.
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        const std::int32_t found = nameIndex(entry->qualifiedTypeName);
        entry->bundle = found >= 0 ? effects->Data()[found] : nullptr;
    }
}

// Raises a null reference before BuildBundles has run, so callers that may come earlier, such as
// ResetHistory, test bundles themselves.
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

// Answers on the first entry whose settings are enabled and supported. A missing map or list, an
// entry without a bundle and a bundle without settings count as inactive rather than failing.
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

// Stores a class and its bundle in a small fixed array so that the volume walk can skip the map
// lookup. The array is valid for one map at one version: a different map, or a changed m_Version,
// empties it first. Once kCapacity entries are held, further ones are silently not stored, which
// costs a lookup later but changes no result.
void PostProcessLayer::BlendTargets::Remember(BundleMap* current, scripting::ClassRecord* klass,
                                              EffectBundle* bundle)
{
    if (current == nullptr)
        return;
    if (map != current || version != current->m_Version)
    {
        map = current;
        version = current->m_Version;
        count = 0;
    }
    if (count < kCapacity)
    {
        classes[count] = klass;
        found[count] = bundle;
        ++count;
    }
}

// Null means not remembered, not that the effect is missing, so the caller must fall back to the
// map. The version test prevents handing out a bundle the map may since have dropped.
EffectBundle* PostProcessLayer::BlendTargets::Find(BundleMap* current, scripting::ClassRecord* klass) const
{
    if (current == nullptr || map != current || version != current->m_Version)
        return nullptr;
    for (std::int32_t i = 0; i < count; ++i)
        if (classes[i] == klass)
            return found[i];
    return nullptr;
}

// Passes an empty cache, so each settings object is resolved through the map. This is the form
// registered for scripts, whose signature has no room for the cache.
void PostProcessLayer::ApplyOverrides(scripting::List<EffectSettings*>* settings, float factor)
{
    BlendTargets none;
    ApplyOverridesWith(settings, factor, none);
}

// Blends one profile's settings into this layer's bundles by the given factor. It works on top of
// whatever the targets hold, so calling it for several volumes stacks their effects in call order.
// Settings that are destroyed or inactive are passed over, and a null list does nothing.
void PostProcessLayer::ApplyOverridesWith(scripting::List<EffectSettings*>* settings, float factor,
                                          BlendTargets& targets)
{
    if (settings == nullptr)
        return;
    for (std::int32_t s = 0; s < settings->m_Size; ++s)
    {
        EffectSettings* from = settings->Data()[s];
        if (!Alive(from) || !from->active)
            continue;
        EffectBundle* bundle = targets.Find(bundles, from->m_Class);
        EffectSettings* target = (bundle != nullptr ? bundle : GetBundleOfClass(from->m_Class))->get_settings();
        if (target == nullptr)
            continue;
        // The same type declares the same parameters in the same order; the shorter count guards a
        // settings object whose list was edited.
        const std::int32_t count = std::min(from->ParameterCount(), target->ParameterCount());
        for (std::int32_t i = 0; i < count; ++i)
        {
            EffectParameter* to = from->ParameterAt(i);
            EffectParameter* mine = target->ParameterAt(i);
            // Only parameters marked as overridden touch the target; the others leave the value
            // from the base settings or an earlier volume. InterpSameValue is tried first, and a
            // true result makes the Interp call unnecessary.
            if (to != nullptr && mine != nullptr && to->overridden && !InterpSameValue(mine, to, factor))
                mine->Interp(mine, to, factor);
        }
    }
}

// Works outside the normal frame recording, using the caller's command buffer, camera and
// destination. It therefore hands the method its resources itself, and fetches a sheet if none is
// set; a sheet already present is kept. GetBundle raises when the bundles were never built.
void PostProcessLayer::BakeOcclusionMap(RR::CommandBuffer* cmd, RazezAraruz::Camera* camera,
                                        RR::RenderTargetIdentifier destination,
                                        scripting::Nullable<RR::RenderTargetIdentifier> depthMap, bool invert,
                                        bool isMsaa)
{
    auto* renderer = GetBundle<AmbientOcclusion>()->RendererAs<AmbientOcclusionEffectRenderer>();
    MsvoOcclusionMethod* method = renderer->MsvoMethod();
    method->SetResources(resources);
    if (method->sheet == nullptr && sheets != nullptr && resources != nullptr &&
        resources->shaders != nullptr)
        method->sheet = sheets->GetSheetOf(resources->shaders->multiScaleAO);
    method->GenerateOcclusionMapFrom(cmd, camera, destination, depthMap, invert, isMsaa);
}

// Drops what effects carry from frame to frame. It may be called before the bundles exist, in
// which case just the temporal pass is reset.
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

// Accepts a null or destroyed layer and answers false, so callers need no test of their own.
bool LayerRunning(PostProcessLayer* layer)
{
    return Alive(layer) && layer->get_enabled();
}

// The order of the tests matters: temporalAa is read only after the layer is known to exist, and
// asked for support only after it is known to be non-null.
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
    PostProcessLayer::BlendTargets targets;
    for (std::int32_t b = 0; b < baseSettings->m_Size; ++b)
    {
        EffectSettings* base = baseSettings->Data()[b];
        if (base == nullptr)
            continue;
        EffectBundle* bundle = layer->GetBundleOfClass(base->m_Class);
        // Remembered while the base settings are walked, so the many volume overrides that follow
        // can find the same bundles in the array instead of the map.
        targets.Remember(layer->bundles, base->m_Class, bundle);
        EffectSettings* target = bundle->get_settings();
        if (target == nullptr)
            continue;
        const std::int32_t count = std::min(base->ParameterCount(), target->ParameterCount());
        // The comma declares both pointers in one condition, so the null tests after the semicolon
        // cover both. SetValue runs just when CopySameValue did not already deal with the pair.
        for (std::int32_t i = 0; i < count; ++i)
            if (EffectParameter *mine = target->ParameterAt(i), *from = base->ParameterAt(i);
                mine != nullptr && from != nullptr && !CopySameValue(mine, from))
                mine->SetValue(from);
    }
    // The callback applies one volume at its factor, and later volumes blend over the result of
    // earlier ones; the visiting order of WalkAffecting therefore decides the outcome. The cache
    // is shared across the whole walk.
    WalkAffecting(layer->volumeMask, layer->blendOrigin, true, true,
                  [&](PostProcessVolume* volume, float factor)
                  { layer->ApplyOverridesWith(volume->get_profileInUse()->settings, factor, targets); });
}

void EffectVolumeManager::GetActiveVolumes(PostProcessLayer* layer, VolumeList* results, bool skipDisabled,
                                           bool skipZeroWeights)
{
    if (layer == nullptr)
        scripting::RaiseArgumentNull("layer");
    GetActiveVolumesFor(layer->volumeMask, layer->blendOrigin, results, skipDisabled, skipZeroWeights);
}

// Uses just the layer mask; the blend origin plays no part, unlike in GetActiveVolumes.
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

// The type name identifies an entry across sessions. The bundle is kept out of serialization
// because SyncOrder binds it again by that name.
SCRIPTING_CLASS(EffectOrderEntry, kPostProcessingNamespace, "EffectOrderEntry", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&EffectOrderEntry::qualifiedTypeName>("qualifiedTypeName");
    builder.Field<&EffectOrderEntry::bundle>("bundle",
                                             scripting::kFieldPublic | scripting::kFieldNotSerialized);
}

// Attaches the four buffers to the camera on the same object. It has no test for buffers already
// attached, so OnPreCull calls it only while the camera or the context is missing, and OnDisable
// detaches before OnEnable calls it again.
void PostProcessLayer::SetupCameraBuffers()
{
    // Made once: a layer waiting for its camera asks again each pre-cull without making more.
    if (cmdBeforeReflections == nullptr)
        cmdBeforeReflections = NamedBuffer(kLayerAoBufferName);
    if (cmdBeforeLighting == nullptr)
        cmdBeforeLighting = NamedBuffer(kLayerAoBufferName);
    if (cmdOpaque == nullptr)
        cmdOpaque = NamedBuffer(kLayerOpaqueBufferName);
    if (cmdMain == nullptr)
        cmdMain = NamedBuffer(kLayerMainBufferName);
    targetCamera = get_gameObject()->GetComponent<RazezAraruz::Camera>();
    if (targetCamera == nullptr || !RazezAraruz::Object::op_Implicit(targetCamera))
    {
        // Without a camera there is nothing to attach to; the next pre-cull asks again.
        targetCamera = nullptr;
        return;
    }
    targetCamera->set_forceIntoRenderTexture(true);
    targetCamera->AddCommandBuffer(static_cast<RR::CameraEvent>(kEventBeforeReflections), cmdBeforeReflections);
    targetCamera->AddCommandBuffer(static_cast<RR::CameraEvent>(kEventBeforeLighting), cmdBeforeLighting);
    targetCamera->AddCommandBuffer(static_cast<RR::CameraEvent>(kEventOpaque), cmdOpaque);
    targetCamera->AddCommandBuffer(static_cast<RR::CameraEvent>(kEventMain), cmdMain);
    // Made last, after the buffers are attached. The pre-render and post-render callbacks take a
    // null context as a sign that setup has not finished and do nothing.
    currentContext = EffectRenderContext::New();
}

// Restores the camera's projection, notes it as the unjittered one and then records the frame.
// Recording comes last because the temporal pass changes the projection while RenderChain runs.
void PostProcessLayer::OnPreCull()
{
    if (EffectUtils::get_customPipelineActive())
        return;
    if (targetCamera == nullptr || currentContext == nullptr)
        SetupCameraBuffers();
    if (targetCamera == nullptr || !RazezAraruz::Object::op_Implicit(targetCamera))
        return;
    // A camera using physical properties keeps its projection here; OnPostRender makes the same
    // distinction when it removes the jitter.
    if (!targetCamera->get_usePhysicalProperties())
        targetCamera->ResetProjectionMatrix();
    // Has to be stored before BuildCommandBuffers applies any jitter, otherwise the shifted matrix
    // would be recorded as the unjittered one.
    targetCamera->set_nonJitteredProjectionMatrix(targetCamera->get_projectionMatrix());
    // A stereo camera starts the frame from the headset's own eye projections and renders the
    // headset's share of its eye textures; a mono camera renders its whole viewport.
    const std::int32_t viewportScale =
        RazezAraruz::Shader::PropertyToID(ConstantName(kRenderViewportScaleName));
    if (targetCamera->get_stereoEnabled())
    {
        targetCamera->ResetStereoProjectionMatrices();
        RazezAraruz::Shader::SetGlobalFloat(viewportScale, RazezAraruz::XR::XRSettings::get_renderViewportScale());
    }
    else
        RazezAraruz::Shader::SetGlobalFloat(viewportScale, 1.0f);
    BuildCommandBuffers();
}

void PostProcessLayer::OnPreRender()
{
    // Multi-pass stereo records the right eye again with its own matrices.
    if (EffectUtils::get_customPipelineActive() || targetCamera == nullptr ||
        !RazezAraruz::Object::op_Implicit(targetCamera) || currentContext == nullptr)
        return;
    // Eye 1 is the right eye. For other values the recording made in OnPreCull already serves.
    if (targetCamera->get_stereoActiveEye() == 1)
        BuildCommandBuffers();
}

void PostProcessLayer::OnPostRender()
{
    // The temporal pass jittered the projection for this frame: give the camera its own back.
    if (EffectUtils::get_customPipelineActive() || targetCamera == nullptr ||
        !RazezAraruz::Object::op_Implicit(targetCamera) || currentContext == nullptr ||
        !currentContext->TemporalAaActive())
        return;
    if (currentContext->physicalCamera)
        targetCamera->set_usePhysicalProperties(true);
    else
        targetCamera->ResetProjectionMatrix();
    // The stereo jitter is undone once both eyes are drawn: after the right eye in multi-pass
    // stereo, or after the one pass that draws both eyes into one texture (VR usage 2).
    if (currentContext->stereo && (RazezAraruz::XR::XRSettings::get_eyeTextureDesc().vrUsage == 2 ||
                                   targetCamera->get_stereoActiveEye() == 1))
        targetCamera->ResetStereoProjectionMatrices();
}

// Records the whole frame: context setup, blending, ambient occlusion, the stage after the opaque
// objects and then the main chain. The order is binding, since occlusion and the opaque stage use
// blended settings, and the id pool is reset inside the blend before any target id is taken.
void PostProcessLayer::BuildCommandBuffers()
{
    EffectRenderContext* context = currentContext;
    const RazezAraruz::RenderTextureFormat format =
        targetCamera->get_allowHDR() ? EffectUtils::get_preferredHdrFormat()
                                     : static_cast<RazezAraruz::RenderTextureFormat>(kFormatDefault);
    // An integer target cannot hold NaNs: no NaN-stopping copy this frame.
    if (!EffectUtils::IsHalfOrFloatFormat(format))
        nanKilled = true;
    // Reset precedes the assignments below, because it would otherwise wipe the camera and format
    // just set. SetupContext then fills in the remaining fields.
    context->Reset();
    context->set_camera(targetCamera);
    context->sourceFormat = static_cast<std::int32_t>(format);
    // The buffers stay attached between frames, so without clearing them the commands of earlier
    // frames would run again and the buffers would keep growing.
    cmdBeforeReflections->Clear();
    cmdBeforeLighting->Clear();
    cmdOpaque->Clear();
    cmdMain->Clear();
    SetupContext(context);
    // Set before the blender starts and before the blend, so that texture blends triggered here
    // are recorded into the opaque buffer, ahead of the effects that read them.
    context->command = cmdOpaque;
    TextureBlender::get_instance()->BeginFrame(context);
    BlendIfNeeded(context);

    // Ambient occlusion: into the deferred ambient terms, or over the opaque image.
    RenderAmbientOcclusion(context);

    // After the opaque objects: the deferred fog and the custom effects there, chained through
    // temporaries from a copy of the camera target, the last one writing the camera target.
    EffectBundle* reflections = ReflectionsBundle(context);
    const bool ssrOn = reflections != nullptr;
    const bool fogOn = deferredFog != nullptr && deferredFog->IsEnabledAndSupported(context);
    const bool customOn = HasAfterOpaqueEffects(context);
    // Counts stages, not effects: the custom effects together are one, because RenderList chains
    // them itself. AdvanceOpaqueTargets uses the number still to run to recognise the last one.
    std::int32_t count = (ssrOn ? 1 : 0) + (fogOn ? 1 : 0) + (customOn ? 1 : 0);
    if (count > 0)
    {
        context->source = CameraTarget();
        context->destination = CameraTarget();
        std::int32_t src = -1;
        std::int32_t dst = -1;
        // The extra one stands for the copy of the camera image. With fog alone, count is 1: this
        // call asks with 2 and gets a temporary for the copy, and the next asks with 1, so fog
        // reads that temporary and writes the camera target.
        AdvanceOpaqueTargets(context, count + 1, src, dst);
        EffectUtils::EngineBlitThrough(cmdOpaque, context->source, context->destination,
                                       EffectUtils::get_engineBlitMaterial(), killNaNs ? 1 : 0);
        AdvanceOpaqueTargets(context, count, src, dst);
        if (ssrOn)
        {
            reflections->get_renderer()->Render(context);
            // Advances only if another stage follows. After the last stage there is nothing to set
            // up, and its source temporary is released at the end of this block.
            if (--count > 0)
                AdvanceOpaqueTargets(context, count, src, dst);
        }
        if (fogOn)
        {
            deferredFog->Render(context);
            if (--count > 0)
                AdvanceOpaqueTargets(context, count, src, dst);
        }
        if (customOn)
            RenderList(ListAt(orderByPoint, InjectionPoint::AfterOpaque), context);
        if (src >= 0)
            cmdOpaque->ReleaseTemporaryRT(src);
    }

    // The main chain reads a copy, because its last draw writes the camera target and a target
    // cannot be both read and written by one draw. The copy uses the NaN-stopping pass only if
    // that is wanted and not already settled for this frame.
    const std::int32_t tempRt = targetPool->Take();
    ScreenTemporary(context, cmdMain, tempRt, 2);
    EffectUtils::EngineBlitThrough(cmdMain, CameraTarget(), RR::RenderTargetIdentifier::Of(tempRt),
                                   EffectUtils::get_engineBlitMaterial(), killNaNs && !nanKilled ? 1 : 0);
    // Tells RenderChain that the copy above has dealt with NaNs, so it does not add another
    // full-screen pass. An integer format has already set the flag and keeps it.
    if (!nanKilled)
        nanKilled = killNaNs;
    context->command = cmdMain;
    context->source = RR::RenderTargetIdentifier::Of(tempRt);
    context->destination = CameraTarget();
    RenderChain(context);
    // RenderChain gets this temporary as its source but does not own it, so it is released here,
    // after the last commands that can read it.
    cmdMain->ReleaseTemporaryRT(tempRt);
}

// A non-null result means that reflections will be drawn this frame, which BuildCommandBuffers
// relies on when counting stages. All reasons to skip must be tested here, since a stage counted
// but not drawn would break the chain of targets.
EffectBundle* PostProcessLayer::ReflectionsBundle(EffectRenderContext* context)
{
    EffectBundle* bundle = GetBundle<ScreenSpaceReflections>();
    if (bundle == nullptr || bundle->get_settings() == nullptr ||
        !bundle->get_settings()->IsEnabledAndSupported(context))
        return nullptr;
    // A camera of no pixels has nothing to reflect.
    if (context->width < 1 || context->height < 1)
        return nullptr;
    // A stored preset outside its enumeration would be an index error mid-recording: the frame goes
    // on without reflections and says why.
    auto* settings = static_cast<ScreenSpaceReflections*>(bundle->get_settings());
    const auto preset = static_cast<std::int32_t>(settings->preset->value);
    const auto resolution = static_cast<std::int32_t>(settings->resolution->value);
    if (preset < 0 || preset > 7 || resolution < 0 || resolution > 2)
    {
        RazezAraruz::Debug::LogError(reinterpret_cast<scripting::Object*>(scripting::StringNew(
            "Screen-space reflections skipped: the preset must be 0 to 7 and the resolution 0 to 2.")));
        return nullptr;
    }
    return bundle;
}

// Chooses between two routes. The ambient-only route computes the occlusion before reflections and
// composites it before lighting, in two separate buffers; the other draws everything into the
// opaque buffer.
void PostProcessLayer::RenderAmbientOcclusion(EffectRenderContext* context)
{
    EffectBundle* bundle = GetBundle<AmbientOcclusion>();
    if (bundle == nullptr || bundle->get_settings() == nullptr ||
        !bundle->get_settings()->IsEnabledAndSupported(context))
        return;
    // A camera of no pixels has nothing to occlude (and no result texture could be made for it).
    if (context->width < 1 || context->height < 1)
        return;
    auto* renderer = static_cast<AmbientOcclusionEffectRenderer*>(bundle->get_renderer());
    // A stored method or quality outside its enumeration would be an index error mid-recording: the
    // frame goes on without occlusion and says why.
    auto* settings = static_cast<AmbientOcclusion*>(bundle->get_settings());
    const auto which = static_cast<std::int32_t>(settings->method->value);
    const auto quality = static_cast<std::int32_t>(settings->sampleQuality->value);
    if (which < 0 || which > 1 || quality < 0 || quality > 4)
    {
        RazezAraruz::Debug::LogError(reinterpret_cast<scripting::Object*>(scripting::StringNew(
            "Ambient occlusion skipped: its method must be 0 or 1 and its quality 0 to 4.")));
        return;
    }
    AmbientOcclusionMethod* method = renderer->Get();
    if (renderer->IsAmbientOnly(context))
    {
        context->command = cmdBeforeReflections;
        method->RenderAmbientOnly(context);
        context->command = cmdBeforeLighting;
        method->CompositeAmbientOnly(context);
    }
    else
    {
        context->command = cmdOpaque;
        method->RenderAfterOpaque(context);
    }
    // The ambient-only route leaves the command on the lighting buffer. The fog and custom effects
    // that follow record through context->command, so it must point to the opaque buffer again.
    context->command = cmdOpaque;
}

// Moves the chain on by one: the previous output becomes the source, and the temporary two steps
// back is released. For fog and custom effects, calls with 3, 2 and 1 remaining give camera to A,
// A to B, and B to camera. A is released on the third call, and src is left naming B for the
// caller to release.
void PostProcessLayer::AdvanceOpaqueTargets(EffectRenderContext* context, std::int32_t remaining, std::int32_t& src,
                                            std::int32_t& dst)
{
    if (src >= 0)
        cmdOpaque->ReleaseTemporaryRT(src);
    context->source = context->destination;
    src = dst;
    // The last stage writes straight to the camera target, so no new temporary is taken. dst keeps
    // its old id, which src now holds too; the caller releases src alone.
    if (remaining == 1)
    {
        context->destination = CameraTarget();
        return;
    }
    dst = targetPool->Take();
    context->destination = RR::RenderTargetIdentifier::Of(dst);
    ScreenTemporary(context, cmdOpaque, dst, 0);
}

// Copies the layer's state into the context and adds the camera flags. It needs the camera to be
// set already. SetCameraDepthFlags runs after the resources and the antialiasing fields are
// filled, because the support tests and the temporal test are asked with this context.
void PostProcessLayer::SetupContext(EffectRenderContext* context)
{
    RazezAraruz::Camera* camera = context->get_camera();
    sceneViewRendering = camera != nullptr && camera->get_cameraType() == 2;
    context->sceneView = sceneViewRendering;
    context->resources = resources;
    context->sheets = sheets;
    context->antialiasing = antialiasing;
    context->temporalAa = temporalAa;
    context->logHistogram = logHistogram;
    context->physicalCamera = camera != nullptr && camera->get_usePhysicalProperties();
    context->diagnostics = diagnostics;
    SetCameraDepthFlags(context);
    if (diagnostics != nullptr)
        diagnostics->SetFrameSize(context->width, context->height);
    // The camera callbacks look at currentContext later in the frame, so it must be the context
    // that was really recorded.
    currentContext = context;
}

// Starts from the camera's present mode and ORs in what is needed, so requests from elsewhere
// survive. A camera at 2 with temporal antialiasing, which needs depth and motion vectors (1 + 4 =
// 5), ends at 7.
void PostProcessLayer::SetCameraDepthFlags(EffectRenderContext* context)
{
    RazezAraruz::Camera* camera = context->get_camera();
    if (camera == nullptr || !RazezAraruz::Object::op_Implicit(camera))
        return;
    // Flags are only ever added: depth 1, normals 2, motion vectors 4.
    std::int32_t flags = camera->get_depthTextureMode();
    if (bundles != nullptr)
    {
        BundleMap::Enumerator it = bundles->GetEnumerator();
        while (it.MoveNext())
        {
            EffectBundle* bundle = it.Value();
            EffectSettings* settings = bundle != nullptr ? bundle->get_settings() : nullptr;
            if (settings != nullptr && settings->IsEnabledAndSupported(context))
                flags |= bundle->get_renderer()->GetCameraFlags();
        }
    }
    if (context->TemporalAaActive())
        flags |= 5;
    if (deferredFog != nullptr && deferredFog->IsEnabledAndSupported(context))
        flags |= 1;
    if (diagnostics != nullptr && diagnostics->debugOverlay != DebugView::None)
        flags |= diagnostics->GetCameraFlags();
    camera->set_depthTextureMode(flags);
}

// The first call in a recording blends and clears the flag, so the second call, from RenderChain,
// does nothing. RenderChain sets the flag again at its end. The id pool starts over here as well;
// resetting it on the second call would hand out ids that the opaque stage had already used in the
// same recording.
void PostProcessLayer::BlendIfNeeded(EffectRenderContext* context)
{
    (void)context;
    if (!settingsDirty)
        return;
    EffectVolumeManager::get_instance()->BlendSettings(this);
    targetPool->Reset();
    settingsDirty = false;
}

// Records the main effects in a fixed order: NaN copy, temporal antialiasing, custom effects
// before the built-ins, the built-ins, custom effects after them, and the final pass. lastTarget
// is the temporary holding the current image, or -1 if the chain owns none; each stage releases
// the one it read and returns its own.
void PostProcessLayer::RenderChain(EffectRenderContext* context)
{
    // The blender records this chain's blends into the chain's own buffer.
    TextureBlender::get_instance()->BeginFrame(context);
    BlendIfNeeded(context);
    std::int32_t lastTarget = -1;
    // False if BuildCommandBuffers has already handled NaNs; a caller that enters the chain
    // directly with nanKilled unset gets the copy here.
    if (killNaNs && !nanKilled)
    {
        lastTarget = targetPool->Take();
        ScreenTemporary(context, context->command, lastTarget, 0);
        EffectUtils::DrawFullscreenSheet(context->command, context->source, RR::RenderTargetIdentifier::Of(lastTarget),
                                         EffectUtils::get_triangleCopySheet(), 1, false);
        context->source = RR::RenderTargetIdentifier::Of(lastTarget);
        nanKilled = true;
    }
    // A camera without pixels has no history to keep: the pass (whose history textures need a
    // size) is skipped rather than raising every frame.
    if (context->TemporalAaActive() && context->width > 0 && context->height > 0)
    {
        // The camera renders this frame with the next sub-pixel offset; the pass resolves it
        // against the history into its own temporary, which becomes the source. A stereo camera
        // jitters both eyes' projections once, before the left eye; the right eye keeps them.
        if (!EffectUtils::get_customPipelineActive())
        {
            if (!context->stereo)
                temporalAa->ApplyJitter(context);
            else if (context->activeEye != 1)
                temporalAa->ApplyStereoJitter(context);
        }
        const std::int32_t taaTarget = targetPool->Take();
        ScreenTemporary(context, context->command, taaTarget, 0);
        // The destination is swapped for the length of the temporal pass and then restored, so
        // that later stages still aim at the caller's target.
        const RR::RenderTargetIdentifier finalDestination = context->destination;
        context->destination = RR::RenderTargetIdentifier::Of(taaTarget);
        temporalAa->Render(context);
        context->source = RR::RenderTargetIdentifier::Of(taaTarget);
        context->destination = finalDestination;
        // The temporal pass has read this texture by now, and the source names the new one, so the
        // old id can go.
        if (lastTarget >= 0)
            context->command->ReleaseTemporaryRT(lastTarget);
        lastTarget = taaTarget;
    }
    const bool hasBefore = HasActiveEffects(InjectionPoint::BeforeBuiltins, context);
    const bool hasAfter = HasActiveEffects(InjectionPoint::AfterBuiltins, context) && !stopBeforeGrading;
    // A final pass is needed when something must run after the composite. With FXAA the built-ins
    // write a temporary and the final pass writes the destination; with no antialiasing and no
    // later effects the composite writes the destination itself. stopBeforeGrading rules out both
    // the later effects and the final pass.
    const bool needsFinal = !stopBeforeGrading && (hasAfter || antialiasing == AntialiasingMode::Fxaa ||
                                                   (antialiasing == AntialiasingMode::Smaa && SmaaRuns()));
    if (hasBefore)
        lastTarget = RenderInjectionPoint(InjectionPoint::BeforeBuiltins, context, lastTarget);
    lastTarget = RenderBuiltins(context, !needsFinal, lastTarget);
    if (hasAfter)
        lastTarget = RenderInjectionPoint(InjectionPoint::AfterBuiltins, context, lastTarget);
    // Exactly one branch may release lastTarget. RenderFinalPass reads it and releases it after
    // its draw; otherwise it is released here if there is one.
    if (needsFinal)
        RenderFinalPass(context, lastTarget);
    else if (lastTarget >= 0)
        context->command->ReleaseTemporaryRT(lastTarget);
    // The debug view and the monitors read the finished frame (the chain's last source may be a
    // temporary already released).
    if (diagnostics != nullptr)
    {
        context->source = context->destination;
        diagnostics->RenderSpecialOverlays(context);
        diagnostics->RenderMonitors(context);
    }
    // Blended textures not used this frame go; this frame's are kept for the next.
    TextureBlender::get_instance()->EndFrame();
    // Ends the debug requests, so it must come after the overlays and monitors have been drawn.
    if (diagnostics != nullptr)
        diagnostics->EndFrame();
    // Prepares for the next recording, including a second one for the right eye: the volumes are
    // blended again and NaN handling is open again.
    settingsDirty = true;
    nanKilled = false;
}

// Draws the custom effects of a point from the current source into a new temporary and makes that
// the source. The old temporary is released only afterwards, since the effects read it; -1 means
// that there is none to release.
std::int32_t PostProcessLayer::RenderInjectionPoint(InjectionPoint point, EffectRenderContext* context,
                                                    std::int32_t release)
{
    const std::int32_t temp = targetPool->Take();
    ScreenTemporary(context, context->command, temp, 0);
    const RR::RenderTargetIdentifier kept = context->destination;
    context->destination = RR::RenderTargetIdentifier::Of(temp);
    RenderList(ListAt(orderByPoint, point), context);
    context->source = RR::RenderTargetIdentifier::Of(temp);
    context->destination = kept;
    if (release >= 0)
        context->command->ReleaseTemporaryRT(release);
    return temp;
}

// Draws the active effects of a list from the context's source to its destination. The list
// activeRenderers is kept as scratch space between calls, so an effect must not lead back into
// this method while the loop is reading it.
void PostProcessLayer::RenderList(OrderList* list, EffectRenderContext* context)
{
    if (activeRenderers == nullptr)
        activeRenderers = scripting::List<EffectRenderer*>::New();
    if (chainTargets == nullptr)
        chainTargets = scripting::List<std::int32_t>::New();
    activeRenderers->Clear();
    for (std::int32_t i = 0; list != nullptr && i < list->m_Size; ++i)
    {
        EffectOrderEntry* entry = list->Data()[i];
        EffectBundle* bundle = entry != nullptr ? entry->bundle : nullptr;
        EffectSettings* settings = bundle != nullptr ? bundle->get_settings() : nullptr;
        if (settings == nullptr || !settings->IsEnabledAndSupported(context))
            continue;
        if (context->sceneView && !bundle->get_attribute()->allowInSceneView)
            continue;
        activeRenderers->Add(bundle->get_renderer());
    }
    const std::int32_t count = activeRenderers->m_Size;
    // A single effect can read the source and write the destination directly, so no temporary is
    // needed.
    if (count == 1)
    {
        activeRenderers->Data()[0]->Render(context);
        return;
    }
    if (count < 2)
        return;
    // Two or more: a ping-pong over two temporaries between the source and the destination.
    const RR::RenderTargetIdentifier source = context->source;
    const RR::RenderTargetIdentifier destination = context->destination;
    const std::int32_t t1 = targetPool->Take();
    const std::int32_t t2 = targetPool->Take();
    ScreenTemporary(context, context->command, t1, 0);
    // The second temporary is needed from three effects on. With two, the steps are source to t1
    // and t1 to destination; with three, they are source to t1, t1 to t2 and t2 to destination.
    // The release below uses the same test, so t2 is not released without having been made.
    if (count > 2)
        ScreenTemporary(context, context->command, t2, 0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Even steps write t1 and odd ones t2, so each step reads what the one before it wrote and
        // never its own target.
        context->source = i == 0 ? source : RR::RenderTargetIdentifier::Of((i - 1) % 2 == 0 ? t1 : t2);
        context->destination = i == count - 1 ? destination : RR::RenderTargetIdentifier::Of(i % 2 == 0 ? t1 : t2);
        activeRenderers->Data()[i]->Render(context);
    }
    // Hands the context back as it was received; which image comes next is for the caller to set.
    context->source = source;
    context->destination = destination;
    context->command->ReleaseTemporaryRT(t1);
    if (count > 2)
        context->command->ReleaseTemporaryRT(t2);
}

// Returns the id of a new temporary for the caller to release, or -1 if none was made. Without a
// target the renderer just runs with the context as it stands. That suits effects that add their
// part to the shared composite sheet instead of drawing a full image.
std::int32_t PostProcessLayer::RenderBuiltinBundle(EffectBundle* bundle, EffectRenderContext* context,
                                                   bool withTarget)
{
    if (!bundle->get_settings()->IsEnabledAndSupported(context))
        return -1;
    if (context->sceneView && !bundle->get_attribute()->allowInSceneView)
        return -1;
    if (!withTarget)
    {
        bundle->get_renderer()->Render(context);
        return -1;
    }
    return RenderIntoTemporary(bundle->get_renderer(), context, targetPool);
}

// Runs the built-in effects and merges them in one full-screen draw. Depth of field and motion
// blur replace the source image first; the others add to the composite sheet, and the draw at the
// end applies them together. A final call writes the destination and returns -1; otherwise the
// result goes into a temporary whose id is returned.
std::int32_t PostProcessLayer::RenderBuiltins(EffectRenderContext* context, bool isFinal, std::int32_t release)
{
    EffectSheet* composite = sheets->GetSheetOf(resources != nullptr && resources->shaders != nullptr
                                                    ? resources->shaders->composite
                                                    : nullptr);
    // The sheet is reused from frame to frame, so keywords and properties are cleared first.
    // Otherwise an effect that has been switched off would keep acting through what it left
    // behind.
    composite->ClearKeywords();
    RazezAraruz::MaterialPropertyBlock* block = composite->get_propertyBlock();
    block->Clear();
    context->compositeSheet = composite;
    // Defaults for the steps that may be skipped: a white exposure texture is bound if auto
    // exposure does not run, and -1 keeps the release at the end from freeing a bloom target of an
    // earlier frame.
    context->exposureTexture = EffectUtils::get_solidWhite();
    context->bloomTargetId = -1;
    std::int32_t temp = -1;
    const RR::RenderTargetIdentifier kept = context->destination;
    if (!isFinal)
    {
        temp = targetPool->Take();
        ScreenTemporary(context, context->command, temp, 0);
        context->destination = RR::RenderTargetIdentifier::Of(temp);
        // Only FXAA in the following final pass uses this, and only if the alpha channel need not
        // be preserved, because storing luma there overwrites it.
        if (antialiasing == AntialiasingMode::Fxaa && fxaa != nullptr && !fxaa->preserveAlpha)
            block->SetFloat(ShaderPropertyIds::Ids()->lumaInAlphaId, 1.0f);
    }
    const std::int32_t dofTarget = RenderBuiltin<DepthOfField>(context, true);
    const std::int32_t motionTarget = RenderBuiltin<MotionBlur>(context, true);
    // Comes before auto exposure, which needs the histogram of the current source. It runs after
    // depth of field and motion blur, so it measures the image they produced.
    if (logHistogram != nullptr && NeedsLogHistogram(context))
        logHistogram->Generate(context);
    RenderBuiltin<AutoExposure>(context, false);
    // Bound after the auto-exposure step, so that the sheet gets whatever that step left in the
    // context.
    block->SetTexture(ShaderPropertyIds::Ids()->autoExposureTextureId, context->exposureTexture);
    RenderBuiltin<LensDistortion>(context, false);
    RenderBuiltin<ChromaticAberration>(context, false);
    RenderBuiltin<Bloom>(context, false);
    RenderBuiltin<Vignette>(context, false);
    RenderBuiltin<Grain>(context, false);
    if (!stopBeforeGrading)
        RenderBuiltin<ColorGrading>(context, false);
    // Dithering and the final flip belong to the last draw of the chain. They happen either here
    // or in RenderFinalPass, not in both, while an intermediate image gets the default flip.
    if (isFinal)
    {
        composite->EnableKeyword(ConstantName(kFinalPassKeyword));
        if (DitherReady())
            dithering->Render(context);
        ApplyFlip(context, block);
    }
    else
        ApplyDefaultFlip(block);
    EffectUtils::DrawFullscreenSheet(context->command, context->source, context->destination, composite, 0, false);
    // The result becomes the source for later stages, and the destination goes back to the one
    // passed in. In a final call both then name the same target.
    context->source = context->destination;
    context->destination = kept;
    // The releases wait until the composite draw is recorded, since that draw may read these
    // textures. An id of -1 marks an effect that made none.
    if (release >= 0)
        context->command->ReleaseTemporaryRT(release);
    if (motionTarget >= 0)
        context->command->ReleaseTemporaryRT(motionTarget);
    if (dofTarget >= 0)
        context->command->ReleaseTemporaryRT(dofTarget);
    if (context->bloomTargetId >= 0)
        context->command->ReleaseTemporaryRT(context->bloomTargetId);
    return temp;
}

// Two users can ask for the histogram: auto exposure and the light meter monitor. If neither wants
// it, its generation is skipped for the frame.
bool PostProcessLayer::NeedsLogHistogram(EffectRenderContext* context)
{
    EffectBundle* autoExposure = GetBundle<AutoExposure>();
    if (autoExposure != nullptr && autoExposure->get_settings()->IsEnabledAndSupported(context))
        return true;
    return diagnostics != nullptr && diagnostics->LightMeterWanted(context);
}

bool PostProcessLayer::SmaaRuns()
{
    // Its three programs are not among the resources yet: without them the mode draws no pass.
    return smaa != nullptr && smaa->IsSupported() && resources != nullptr && resources->shaders != nullptr &&
           resources->shaders->subpixelMorphologicalAntialiasing != nullptr;
}

// Draws the last image into the destination, with antialiasing, dithering and the final flip. SMAA
// needs passes of its own and resolves into a temporary that becomes the source; FXAA is part of
// this draw and is switched on by a keyword.
void PostProcessLayer::RenderFinalPass(EffectRenderContext* context, std::int32_t release)
{
    scripting::String* sample = ConstantName(kFinalPassSampleName);
    context->command->BeginSample(sample);
    EffectSheet* sheet = sheets->GetSheetOf(resources != nullptr && resources->shaders != nullptr
                                                ? resources->shaders->finalPass
                                                : nullptr);
    sheet->ClearKeywords();
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    block->Clear();
    // Dithering is given just the context, so this sheet has to replace the built-in composite
    // there; otherwise its values would go to a sheet that has already been drawn.
    context->compositeSheet = sheet;
    std::int32_t smaaTarget = -1;
    if (antialiasing == AntialiasingMode::Smaa && SmaaRuns())
    {
        smaaTarget = targetPool->Take();
        ScreenTemporary(context, context->command, smaaTarget, 0);
        const RR::RenderTargetIdentifier kept = context->destination;
        context->destination = RR::RenderTargetIdentifier::Of(smaaTarget);
        smaa->Render(context);
        context->source = context->destination;
        context->destination = kept;
    }
    else if (antialiasing == AntialiasingMode::Fxaa)
    {
        // Missing options mean the standard keyword and no preserved alpha.
        const bool reduced = fxaa != nullptr && fxaa->reducedQuality;
        sheet->EnableKeyword(ConstantName(reduced ? kFxaaLowKeyword : kFxaaKeyword));
        if (fxaa != nullptr && fxaa->preserveAlpha)
            sheet->EnableKeyword(ConstantName(kFxaaKeepAlphaKeyword));
    }
    // Holds the size of a pixel and the frame size: 1920 by 1080 gives 1/1920, 1/1080, 1920 and
    // 1080. The lower bound of 1 prevents a division by zero for a camera without pixels.
    block->SetVector(RazezAraruz::Shader::PropertyToID(ConstantName(kTexelSizeName)),
                     RazezAraruz::Vector4{1.0f / static_cast<float>(std::max(context->width, 1)),
                                          1.0f / static_cast<float>(std::max(context->height, 1)),
                                          static_cast<float>(context->width), static_cast<float>(context->height)});
    if (DitherReady())
        dithering->Render(context);
    ApplyFlip(context, block);
    EffectUtils::DrawFullscreenSheet(context->command, context->source, context->destination, sheet, 0, false);
    // Both temporaries are released after the draw. The SMAA pass read the incoming one, and the
    // draw read the SMAA result; without SMAA the draw read the incoming one itself.
    if (smaaTarget >= 0)
        context->command->ReleaseTemporaryRT(smaaTarget);
    if (release >= 0)
        context->command->ReleaseTemporaryRT(release);
    context->command->EndSample(sample);
}

bool PostProcessLayer::DitherReady()
{
    // Dithering needs the resources' blue-noise textures; without them the frame goes undithered
    // rather than failing every frame.
    return dithering != nullptr && resources != nullptr && resources->noiseTextures != nullptr &&
           scripting::ArrayLength(resources->noiseTextures) > 0;
}

// A context that asks for flipY gets the identity transform in place of the platform default,
// except in the scene view, which keeps the default.
void PostProcessLayer::ApplyFlip(EffectRenderContext* context, RazezAraruz::MaterialPropertyBlock* block)
{
    if (context->flipY && !context->sceneView)
        block->SetVector(ShaderPropertyIds::Ids()->uvTransformId, RazezAraruz::Vector4{1.0f, 1.0f, 0.0f, 0.0f});
    else
        ApplyDefaultFlip(block);
}

// The first two numbers scale the coordinates and the last two offset them. Where texture
// coordinates start at the top, v becomes 1 - v, so 0.25 turns into 0.75; elsewhere the
// coordinates pass unchanged.
void PostProcessLayer::ApplyDefaultFlip(RazezAraruz::MaterialPropertyBlock* block)
{
    block->SetVector(ShaderPropertyIds::Ids()->uvTransformId, RazezAraruz::SystemInfo::get_graphicsUVStartsAtTop()
                                                                  ? RazezAraruz::Vector4{1.0f, -1.0f, 0.0f, 1.0f}
                                                                  : RazezAraruz::Vector4{1.0f, 1.0f, 0.0f, 0.0f});
}

// Describes the layer to the scripting runtime. Fields marked as not serialized are rebuilt while
// the layer runs; the three order lists lack that mark, unlike the map built over them. A new
// runtime-only field should carry it too, so that stale references are not stored with the layer.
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
    builder.Field<&PostProcessLayer::sceneViewRendering>("sceneViewRendering",
                                                         scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::targetCamera>("targetCamera", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::cmdBeforeReflections>("cmdBeforeReflections",
                                                           scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::cmdBeforeLighting>("cmdBeforeLighting",
                                                        scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::cmdOpaque>("cmdOpaque", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::cmdMain>("cmdMain", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::currentContext>("currentContext",
                                                     scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::sheets>("sheets", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::targetPool>("targetPool", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::logHistogram>("logHistogram",
                                                   scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::activeRenderers>("activeRenderers",
                                                      scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::chainTargets>("chainTargets", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::nanKilled>("nanKilled", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessLayer::diagnostics>("diagnostics");
    builder.Constructor<&PostProcessLayer::Construct>();
    builder.Method<&PostProcessLayer::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::OnDisable>("OnDisable", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::OnPreCull>("OnPreCull", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::OnPreRender>("OnPreRender", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::OnPostRender>("OnPostRender", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::Reset>("Reset", scripting::kMethodPrivate);
    builder.Method<&PostProcessLayer::Init>("Init");
    // GetBundle also exists as a template, so the cast picks the overload that takes a type
    // object; the bare name would be ambiguous.
    builder.Method<static_cast<EffectBundle* (PostProcessLayer::*)(scripting::SystemType*)>(
        &PostProcessLayer::GetBundle)>("GetBundle");
    builder.Method<&PostProcessLayer::HasAfterOpaqueEffects>("HasAfterOpaqueEffects");
    builder.Method<&PostProcessLayer::ApplyOverrides>("ApplyOverrides");
    builder.Method<&PostProcessLayer::ResetHistory>("ResetHistory");
    // Declares parameter names and defaults for script callers: the depth map may be left out as
    // null, and both flags default to false. The C++ declaration alone does not carry these to the
    // runtime, and the entries must stay in the order of the method's parameters.
    scripting::MethodDeclareParameters(
        builder.Method<&PostProcessLayer::BakeOcclusionMap>("BakeOcclusionMap"),
        {scripting::Param("cmd"), scripting::Param("camera"), scripting::Param("destination"),
         scripting::NullDefault("depthMap"), scripting::Param("invert", &scripting::DefaultOf<false>),
         scripting::Param("isMSAA", &scripting::DefaultOf<false>)});
    builder.Method<&PostProcessLayer::get_orderByPoint>("get_orderByPoint");
    builder.Method<&PostProcessLayer::set_orderByPoint>("set_orderByPoint");
    builder.Method<&PostProcessLayer::get_bundlesReady>("get_bundlesReady");
    builder.Method<&PostProcessLayer::set_bundlesReady>("set_bundlesReady");
}
