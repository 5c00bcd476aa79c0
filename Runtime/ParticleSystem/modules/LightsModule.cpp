/*
 * Gives a share of a system's particles a real-time light each and hands those lights to cameras.
 * LightsModuleStart marks the lit particles with a bit in the storage; on each step
 * LightsModuleUpdate returns unheld nodes to the free list, then takes one node per marked
 * particle and fills it from the particle, the curves and the template. LightsModuleUpdateTemplate
 * has to run before that update, since without a template no node is made. The registered callback
 * later walks the active nodes for each enabled module and appends those that pass culling to the
 * results. The module and its nodes are tied by reference counts: a count of one means that only
 * the module's list holds the node.
 */
#include "Runtime/ParticleSystem/modules/LightsModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// The position in this table is the property index. PropertySwitch, PropertyCurve and the getter
// and setter use the same numbers as literals, so a new or moved entry has to change in all of
// them.
const char* const kPropertyNames[kLightsModulePropertyCount] = {"LightsModule.enabled",
                                                                "LightsModule.ratio",
                                                                "LightsModule.randomDistribution",
                                                                "LightsModule.useParticleColor",
                                                                "LightsModule.sizeAffectsRange",
                                                                "LightsModule.alphaAffectsIntensity",
                                                                "LightsModule.rangeCurve.scalar",
                                                                "LightsModule.rangeCurve.minScalar",
                                                                "LightsModule.intensityCurve.scalar",
                                                                "LightsModule.intensityCurve.minScalar"};

constexpr float kMinimumScale = 1e-5f;
// Slowest speed that still gives a direction. Below it the light aims along +X, which avoids
// dividing by a length near zero.
constexpr float kRestingSpeed = 1e-5f;

bool g_CallbackRegistered = false;

// Gives back the one reference that LightsModuleUpdateTemplate took. Clearing the pointer lets
// reset, cleanup and destructor follow each other without a second release.
void ReleaseTemplate(LightsModule& module)
{
    if (module.lightTemplate != nullptr)
        module.lightTemplate->Release();
    module.lightTemplate = nullptr;
}

// Leaves out the node lists, the template and its light ID. Two modules with the same list heads
// would unlink and release the same nodes twice. The generator and accumulator are copied, so the
// copy goes on with the same sequence of lit particles.
void CopySettings(LightsModule& to, const LightsModule& from)
{
    to.enabled = from.enabled;
    to.light = from.light;
    to.ratio = from.ratio;
    to.randomDistribution = from.randomDistribution;
    to.useParticleColor = from.useParticleColor;
    to.sizeAffectsRange = from.sizeAffectsRange;
    to.alphaAffectsIntensity = from.alphaAffectsIntensity;
    to.rangeCurve = from.rangeCurve;
    to.intensityCurve = from.intensityCurve;
    to.maxLights = from.maxLights;
    to.random = from.random;
    to.ratioAccumulator = from.ratioAccumulator;
}

// What a node takes of the template on every step besides what the particle gives it: the type and
// the render settings (culling mask, spot angle, cookie, halo, colour temperature, shadows, the
// render mode, baking and lightmapping values, cookie size and bounce intensity). The node's area
// size stays as it was copied when the node was made.
void CopyTemplateSettings(SharedLightData& node, const SharedLightData& source)
{
    // A reused node may date from a step when the light had other settings, so these are written
    // again for each lit particle and not only when the node is made.
    node.m_Type = source.m_Type;
    node.m_CullingMask = source.m_CullingMask;
    node.m_SpotAngle = source.m_SpotAngle;
    node.m_HasCookie = source.m_HasCookie;
    node.m_Cookie = source.m_Cookie;
    node.m_CookieBinding = source.m_CookieBinding;
    node.m_CookieSize = source.m_CookieSize;
    node.m_DrawHalo = source.m_DrawHalo;
    node.m_ColorTemperature = source.m_ColorTemperature;
    node.m_UseColorTemperature = source.m_UseColorTemperature;
    node.m_Shadows = source.m_Shadows;
    node.m_RenderMode = source.m_RenderMode;
    node.m_BakingOutput = source.m_BakingOutput;
    node.m_Lightmapping = source.m_Lightmapping;
    node.m_LightShadowCasterMode = source.m_LightShadowCasterMode;
    node.m_BounceIntensity = source.m_BounceIntensity;
}

// Needs a template, because a new node is a copy of it; LightsModuleUpdate checks this before its
// loop. A node from the free list still has the values and the instance ID of its earlier use, so
// the caller must overwrite everything that depends on the particle.
ParticleLightNode* TakeNode(LightsModule& module)
{
    ParticleLightNode* node = module.freeNodes.head;
    if (node != nullptr)
    {
        // A node has a single pair of links, so it must leave the free list before it joins the
        // active one.
        module.freeNodes.Unlink(node);
    }
    else
    {
        node = NEW_WITH_LABEL(ParticleLightNode, kMemParticles)(kMemParticles, *module.lightTemplate);
        node->m_LightInstanceID = TakeNewRuntimeInstanceID();
    }
    module.activeNodes.PushFront(node);
    return node;
}

// The particle's size factor of the light's range.
float SizeFactor(const LightsModule& module, const ParticleStorage& storage, size_t i)
{
    // Without a current size array the birth size stands in. For a 3D size of (2, 8, 0.5), a mesh
    // gives the cube root of 8, which is 2, while other render modes ignore z and give the square
    // root of 16, which is 4.
    const ParticleFloatArray* size = storage.usesSize ? storage.size : storage.startSize;
    const float x = size[0][i];
    if (!storage.uses3DSize)
        return x;
    const float y = size[1][i], z = size[2][i];
    return module.rendererDrawsMeshes ? std::cbrt(x * y * z) : std::sqrt(x * y);
}

void AddParticleLights(const CullingParameters* parameters, CullResults* results)
{
    (void)parameters;
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || results == nullptr)
        return;
    for (size_t i = 0; i < manager->GetCount(); ++i)
    {
        ParticleSystem& system = *manager->GetSystem(i);
        LightsModule& lights = system.GetModules().lights;
        if (!lights.enabled)
            continue;
        // A camera that renders while the system's job still runs (one drawn by hand during the
        // frame) waits for it: the job rebuilds the node lists.
        if (system.jobPending)
            ParticleSystemSyncJobs(system, false);
        // Required by the call below; the total is not used here.
        int32_t added = 0;
        // A module's nodes share the template's type, so at most one of these two calls appends
        // anything, and a module with an area light adds nothing here. The maxLights limit counts
        // per module, not across systems.
        LightsModuleAddVisibleLights(lights, results->m_LightInput, results->m_ExtraSpotLights, added,
                                     LightType::kSpot);
        LightsModuleAddVisibleLights(lights, results->m_LightInput, results->m_ExtraPointLights, added,
                                     LightType::kPoint);
    }
}
} // namespace

// ---- Node lists ------------------------------------------------------------------------------------

void ParticleLightList::PushFront(ParticleLightNode* node)
{
    // The old links are overwritten, so the node must not be on any list at this point.
    node->previous = nullptr;
    node->next = head;
    if (head != nullptr)
        head->previous = node;
    head = node;
    ++count;
}

void ParticleLightList::Unlink(ParticleLightNode* node)
{
    // A node without a predecessor is taken to be the head. Unlinking it from a list it is not on
    // would therefore replace that list's head and spoil its count.
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->previous = node->next = nullptr;
    --count;
}

void ParticleLightList::ReleaseAll()
{
    // The node is unlinked before its release because the release may destroy it, and its links
    // could not be read afterwards.
    while (ParticleLightNode* node = head)
    {
        Unlink(node);
        node->Release();
    }
}

// ---- Data ------------------------------------------------------------------------------------------

LightsModule::LightsModule(MemLabelId label) : rangeCurve(label), intensityCurve(label)
{
    // Reset leaves the generator alone, so it gets a defined seed here first.
    RandomSeed(random, 0);
    Reset();
}

LightsModule::~LightsModule()
{
    LightsModuleCleanup(*this);
}

LightsModule::LightsModule(const LightsModule& other)
    : ParticleSystemModule(other), rangeCurve(other.rangeCurve), intensityCurve(other.intensityCurve)
{
    CopySettings(*this, other);
}

// The target keeps its own nodes, template and remembered light ID. If the copied setting names
// another light, the next template update notices the different ID and drops those nodes.
LightsModule& LightsModule::operator=(const LightsModule& other)
{
    if (this != &other)
        CopySettings(*this, other);
    return *this;
}

void LightsModule::Reset()
{
    LightsModuleReset(*this);
}

// The stored names "color", "range" and "intensity" differ from the field names; they are part of
// the stored form and must stay when a field is renamed.
template <class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(ratio, "ratio");
    ratio = ClampParticleFloat(ratio, 0.0f, 1.0f);
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    // The four switches fill four bytes: the curves start aligned.
    transfer.Transfer(rangeCurve, "rangeCurve");
    MinMaxCurveSetScalarAtLeast(rangeCurve, 0.0f);
    transfer.Transfer(intensityCurve, "intensityCurve");
    MinMaxCurveSetScalarAtLeast(intensityCurve, 0.0f);
    transfer.Transfer(maxLights, "maxLights");
    // Zero is a valid limit: the module still makes nodes, but none is offered to a camera.
    maxLights = std::max(maxLights, 0);
}

INSTANTIATE_TRANSFER(LightsModule)

void LightsModuleReset(LightsModule& module)
{
    // Must not run while the system's job is using the nodes, since both lists are emptied below.
    // The generator is not touched; LightsModuleResetSeed sets it.
    module.enabled = false;
    module.ratio = 0.0f;
    module.randomDistribution = true;
    module.useParticleColor = true;
    module.sizeAffectsRange = true;
    module.alphaAffectsIntensity = true;
    MinMaxCurveInit(module.rangeCurve, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(module.intensityCurve, kCurveModeConstant, 1.0f);
    module.maxLights = kLightsModuleDefaultMaxLights;
    module.ratioAccumulator = 0.0f;
    ReleaseTemplate(module);
    module.templateLightID = 0;
    module.activeNodes.ReleaseAll();
    module.freeNodes.ReleaseAll();
}

// Settings stay as they are, and a second call finds a null template and empty lists, so the
// destructor can follow the component's cleanup.
void LightsModuleCleanup(LightsModule& module)
{
    ReleaseTemplate(module);
    module.activeNodes.ReleaseAll();
    module.freeNodes.ReleaseAll();
}

// Both values are needed to repeat the same choice of lit particles: the random distribution
// depends on the generator, the even one on the accumulator's remainder.
void LightsModuleResetSeed(LightsModule& module, uint32_t randomSeed)
{
    RandomSeed(module.random, randomSeed);
    module.ratioAccumulator = 0.0f;
}

// ---- Per step --------------------------------------------------------------------------------------

void LightsModuleUpdateTemplate(LightsModule& module, const ParticleSystem& system)
{
    // Renewed on each call, so the job works from a retained record and does not have to resolve
    // the light itself. When the light does not resolve, the template stays null but the nodes and
    // the remembered ID are kept, ready for the same light to return.
    ReleaseTemplate(module);
    Light* light = module.light;
    SharedLightData* record = light != nullptr ? light->GetSharedLightData() : nullptr;
    if (record != nullptr)
    {
        record->Retain();
        module.lightTemplate = record;
        // Nodes copied from another light would keep values that CopyTemplateSettings does not
        // renew, such as the area size, so they are dropped instead of reused.
        if (light->GetInstanceID() != module.templateLightID)
        {
            module.activeNodes.ReleaseAll();
            module.freeNodes.ReleaseAll();
            module.templateLightID = light->GetInstanceID();
        }
    }
    // Looked up here and stored because SizeFactor needs it inside the job. Without a game object
    // or renderer the answer is false.
    module.rendererDrawsMeshes = false;
    if (GameObject* gameObject = system.GetGameObjectPtr())
    {
        const auto* renderer = static_cast<const ParticleSystemRenderer*>(
            GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
        module.rendererDrawsMeshes =
            renderer != nullptr && renderer->GetRenderMode() == ParticleRenderMode::kMesh;
    }
}

void LightsModuleStart(LightsModule& module, ParticleStorage& storage, size_t first, size_t newParticles)
{
    if (!storage.usesLightBits)
        return;
    // The storage count can exceed first + newParticles. The slots beyond the new particles need a
    // defined bit too, so both branches run to the count.
    const size_t count = storage.GetParticleCount();
    if (module.randomDistribution)
    {
        for (size_t i = first; i < count; ++i)
        {
            bool lit = false;
            // With a ratio of 0 no number is drawn: the generator does not advance, and a draw of
            // exactly 0 cannot pass the <= test.
            if (module.ratio != 0.0f)
                lit = RandomFloat01(module.random) <= module.ratio;
            storage.lightBits.Set(i, lit);
        }
        return;
    }
    // Even distribution: each new particle adds the ratio, and the one that brings the sum to 1 is
    // lit. With 0.375 the sums are 0.375, 0.75, 1.125, so the third is lit and 0.125 carries on;
    // the sixth and eighth follow, three in eight. The remainder lasts between calls, so small
    // emissions still reach the ratio.
    size_t remaining = newParticles;
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        // Slots after the new particles stay unlit and do not advance the accumulator, otherwise
        // padding would use up lights.
        if (remaining > 0)
        {
            --remaining;
            module.ratioAccumulator += module.ratio;
            if (module.ratioAccumulator >= 1.0f)
            {
                lit = true;
                // Subtracting keeps the excess that setting 0 would lose. The ratio is at most 1,
                // so one subtraction brings the sum below 1 again.
                module.ratioAccumulator -= 1.0f;
            }
        }
        storage.lightBits.Set(i, lit);
    }
}

void LightsModuleRecycleNodes(LightsModule& module)
{
    ParticleLightNode* node = module.activeNodes.head;
    while (node != nullptr)
    {
        // Read before the node moves, since Unlink and PushFront rewrite its links.
        ParticleLightNode* next = node->next;
        // A higher count means that something outside the module still reads the node. It stays
        // active with its values unchanged and is tested again at the next recycling.
        if (node->GetRefCount() == 1)
        {
            module.activeNodes.Unlink(node);
            module.freeNodes.PushFront(node);
        }
        node = next;
    }
}

void LightsModuleUpdate(LightsModule& module, const ParticleUpdateJob& job, const ParticleStorage& storage)
{
    // Runs before the early return, so that the previous step's unheld lights disappear when the
    // template is gone.
    LightsModuleRecycleNodes(module);
    if (module.lightTemplate == nullptr || !storage.usesLightBits)
        return;
    const SharedLightData& source = *module.lightTemplate;
    const ParticleSystemState& s = *job.state;
    const bool world = job.parameters->moveWithTransform == kParticleSimulationSpaceWorld;
    // World-space particles already have world positions; otherwise the system's matrix brings
    // position and direction there.
    const Matrix4x4f m = world ? kLightIdentityMatrix : s.localToWorld;
    const Vector3f& sv = s.particleScale;
    // One factor for the range from three axes: a scale of (1, 2, 4) gives the cube root of 8,
    // which is 2. The absolute value lets a mirrored axis count like a plain one, and the floor
    // keeps a flattened system above zero.
    const float scale = std::max(kMinimumScale, std::cbrt(std::fabs(sv.x * sv.y * sv.z)));
    const ParticleModuleSet& modules = job.system->GetModules();
    const bool point = source.m_Type == int32_t(LightType::kPoint);
    const bool area = source.m_Type == int32_t(LightType::kArea);
    const size_t count = storage.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (!storage.lightBits.Get(i))
            continue;
        ParticleLightNode& node = *TakeNode(module);

        const Vector3f p = m.MultiplyPoint3(
            Vector3f(storage.position[0][i], storage.position[1][i], storage.position[2][i]));
        Matrix4x4f localToWorld;
        // A point light shines equally in all directions, so its position is enough. Other types
        // are turned to face along the particle's total velocity.
        if (point)
        {
            localToWorld = kLightIdentityMatrix;
            Matrix4x4SetTranslate(localToWorld, p);
        }
        else
        {
            Vector3f d(storage.velocity[0][i] + storage.animatedVelocity[0][i],
                       storage.velocity[1][i] + storage.animatedVelocity[1][i],
                       storage.velocity[2][i] + storage.animatedVelocity[2][i]);
            const float length = Magnitude(d);
            d = length > kRestingSpeed ? d / length : Vector3f(1.0f, 0.0f, 0.0f);
            d = m.MultiplyVector3(d);
            Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
            // A direction along Y leaves the roll undefined with Y as the up vector, so X is tried
            // instead, for example for a particle that rises straight up.
            if (!LookRotationToQuaternion(d, Vector3f(0.0f, 1.0f, 0.0f), rotation))
                LookRotationToQuaternion(d, Vector3f(1.0f, 0.0f, 0.0f), rotation);
            Matrix4x4fSetTR(localToWorld, p, rotation);
        }
        Matrix4x4f worldToLocal;
        if (!Matrix4x4InvertAffine(localToWorld, worldToLocal))
            worldToLocal = kLightIdentityMatrix;
        node.m_LocalToWorld = localToWorld;
        node.m_WorldToLocal = worldToLocal;

        ParticleRecord record;
        ReadParticleRecords(storage, &record, 1, i);
        float t = 0.0f;
        // Share of the lifetime that has passed: a lifetime of 4 with 3 remaining gives 0.25. A
        // zero or infinite lifetime would give an undefined quotient, so the curves are then read
        // at 0.
        if (record.startLifetime != 0.0f && std::isfinite(record.startLifetime))
            t = (record.startLifetime - record.remainingLifetime) / record.startLifetime;
        // Derived from the particle's own seed, so a random curve keeps its pick from step to step
        // and the light does not flicker. Separate streams keep range and intensity independent of
        // each other.
        const float rr = ParticleRandom01(record.randomSeed, kLightsModuleRangeStream);
        const float ri = ParticleRandom01(record.randomSeed, kLightsModuleIntensityStream);
        const float rangeValue = MinMaxCurveEvaluate(module.rangeCurve, t, rr) * scale;
        const float intensityValue = MinMaxCurveEvaluate(module.intensityCurve, t, ri);

        ColorRGBA32 c = record.color;
        // The current colour is worked out only if one of the two switches reads it; with both
        // off, c is not used.
        if (module.useParticleColor || module.alphaAffectsIntensity)
            c = ParticleCurrentColor(modules.color, modules.colorBySpeed, record);
        if (module.useParticleColor)
            node.m_Color = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        else
            node.m_Color = source.m_Color;
        // A curve value of 2 with a light intensity of 1.5 gives 3; an alpha of 51 then scales it
        // by 0.2 to 0.6.
        float intensity = intensityValue * source.m_Intensity;
        if (module.alphaAffectsIntensity)
            intensity *= c.a / 255.0f;
        node.m_Intensity = intensity;

        // With a curve value of 0.5, a system scale of 2, a light range of 10 and a size factor of
        // 3, the range is 0.5 × 2 × 10 × 3 = 30.
        float range = rangeValue * (area ? source.m_AreaRange : source.m_Range);
        if (module.sizeAffectsRange)
            range *= SizeFactor(module, storage, i);
        node.m_Range = range;
        CopyTemplateSettings(node, source);
    }
}

void LightsModuleAddVisibleLights(LightsModule& module, const LightCullingInput& input,
                                  dynamic_array<CulledLight>& records, int32_t& added, LightType type)
{
    const SharedLightData* source = module.lightTemplate;
    // The template answers for all nodes at once, so a wrong type or a layer the camera does not
    // draw skips the whole walk.
    if (source == nullptr || source->m_Type != int32_t(type) ||
        !IsLightValidToRender(*source, input.layerMask))
        return;
    int32_t visited = 0;
    for (ParticleLightNode* node = module.activeNodes.head; node != nullptr && visited < module.maxLights;
         node = node->next)
    {
        // Counted before the tests, so dim and culled nodes use up the limit too. With 30 active
        // nodes and a limit of 20, the first 20 are looked at, and if 5 of them are culled, 15 are
        // added. Nodes are pushed to the front, so the latest made come first.
        ++visited;
        const bool area = node->m_Type == int32_t(LightType::kArea);
        const float range = area ? node->m_AreaRange : node->m_Range;
        // Written as negated comparisons so that a NaN range or intensity is rejected as well.
        if (!(range >= kLightsModuleMinimumLight) || !(node->m_Intensity >= kLightsModuleMinimumLight))
            continue;
        // The final colour, spot values and, for an area light, its area range from its size and
        // intensity.
        node->RefreshDerivedValues();
        CulledLight record;
        if (!CullExtraLight(*node, input, record))
            continue;
        if (!records.push_back(record))
            continue;
        ++added;
    }
}

void RegisterParticleLightsCallback()
{
    if (g_CallbackRegistered)
        return;
    // The result is kept as the flag, so a registration that failed is tried again on the next
    // call.
    g_CallbackRegistered = GlobalCallbacksGet()[kGlobalCallbackExtraLights].RegisterWith(&AddParticleLights);
}

void UnregisterParticleLightsCallback()
{
    if (!g_CallbackRegistered)
        return;
    GlobalCallbacksGet()[kGlobalCallbackExtraLights].UnregisterWith(&AddParticleLights);
    g_CallbackRegistered = false;
}

// ---- Properties ------------------------------------------------------------------------------------

const char* LightsModulePropertyName(int index)
{
    return index >= 0 && index < kLightsModulePropertyCount ? kPropertyNames[index] : nullptr;
}

namespace
{
// Returns the address so that the getter and the setter share one mapping. Null means that the
// index is not a switch, and the callers then go on to the ratio and the curves.
bool* PropertySwitch(LightsModule& m, int index)
{
    switch (index)
    {
        case 0:
            return &m.enabled;
        case 2:
            return &m.randomDistribution;
        case 3:
            return &m.useParticleColor;
        case 4:
            return &m.sizeAffectsRange;
        case 5:
            return &m.alphaAffectsIntensity;
        default:
            return nullptr;
    }
}

// Both indices of a pair give the same curve; the caller picks minScalar for 7 and 9, and scalar
// for 6 and 8.
MinMaxCurve* PropertyCurve(LightsModule& m, int index)
{
    if (index == 6 || index == 7)
        return &m.rangeCurve;
    if (index == 8 || index == 9)
        return &m.intensityCurve;
    return nullptr;
}
} // namespace

float LightsModulePropertyGet(const LightsModule& module, int index)
{
    // The helpers take a non-const module because the setter writes through them; here their
    // result is only read.
    LightsModule& m = const_cast<LightsModule&>(module);
    if (const bool* on = PropertySwitch(m, index))
        return *on ? 1.0f : 0.0f;
    if (index == 1)
        return module.ratio;
    if (const MinMaxCurve* curve = PropertyCurve(m, index))
        return index == 7 || index == 9 ? curve->minScalar : curve->scalar;
    return 0.0f;
}

void LightsModulePropertySet(LightsModule& module, int index, float value)
{
    // Animated values are floats, so a switch is on when the value lies more than 0.001 from zero:
    // 0.5 and -1 turn it on, 0.0005 turns it off.
    if (bool* on = PropertySwitch(module, index))
    {
        *on = value > 0.001f || value < -0.001f;
        return;
    }
    if (index == 1)
    {
        module.ratio = ClampParticleFloat(value, 0.0f, 1.0f);
        return;
    }
    MinMaxCurve* curve = PropertyCurve(module, index);
    if (curve == nullptr)
        return;
    if (index == 7 || index == 9)
    {
        curve->minScalar = value;
    }
    else
    {
        curve->scalar = value;
        // The curve's optimized form has to follow a new scalar, or evaluation could go on with
        // the earlier value.
        MinMaxCurveUpdateOptimized(*curve);
    }
    // The same floor as in Transfer, so an animated curve obeys the rule of a stored one.
    MinMaxCurveSetScalarAtLeast(*curve, 0.0f);
}
