/*
 * Turns a shader pass into device calls: it picks the program variants, writes their parameter
 * values, binds them and sets blend, depth, raster and stencil states. PassApply is the entry; it
 * sends normal passes through ApplyPass, handles grab passes separately, then records what was set
 * up. State fields are literals or property names, resolved against a local sheet first and the
 * global sheet second. Created states are cached per pass under a key, and only for passes not
 * marked as reading globals, so PassStateFindGlobalDependence has to run before the cache is
 * relied on.
 */
#include "Runtime/Shaders/PassState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xxhash.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Updated by each PassApply, whatever the pass kind. It keeps the pass's address, which is
// meaningful only while that pass lives.
ImmediateDrawPassRecord g_ImmediateRecord;

// Bindable stages are numbered from 1 and stage s uses buffer s - 1; with fewer buffers,
// BindPrograms would index past the end of `stageValues`.
static_assert(kPassStageValueSlots == kPassProgramSlotCount - 1, "one values buffer per bindable stage");

// A sheet's float, or a vector's first component; false when it holds neither.
bool SheetScalar(const ShaderPropertySheet& sheet, int32_t nameID, float& out)
{
    // A Float entry wins when the name is stored as both kinds.
    int index = sheet.Find(nameID, ShaderPropertyKind::Float);
    if (index >= 0)
    {
        out = sheet.GetFloat(index);
        return true;
    }
    index = sheet.Find(nameID, ShaderPropertyKind::Vector);
    if (index < 0)
        return false;
    float vector[4];
    sheet.GetVector(index, vector);
    out = vector[0];
    return true;
}

int32_t Clamped(float value, int32_t low, int32_t high)
{
    return PassStateTruncate(value, low, high);
}

// Every value the state reads (targets past 0 only with separate blending).
template <typename F>
void ForEachStateValue(const PassState& state, F&& visit)
{
    // A state field missing from these lists would escape PassStateFindGlobalDependence, and a
    // pass reading a global through it would then be cached as if it depended on the local sheet
    // alone.
    const int targets = state.separateTargetBlend != 0 ? kPassStateRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const PassTargetBlend& b = state.blend[i];
        for (const PassStateValue* v : {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha,
                                        &b.blendOp, &b.blendOpAlpha, &b.colMask})
            visit(*v);
    }
    for (const PassStateValue* v : {&state.alphaToMask, &state.zWrite, &state.zTest, &state.culling,
                                    &state.offsetFactor, &state.offsetUnits, &state.zClip,
                                    &state.stencilReadMask, &state.stencilWriteMask, &state.stencilRef})
        visit(*v);
    for (const PassStencilFace& face : state.stencil)
        for (const PassStateValue* v : {&face.comp, &face.pass, &face.fail, &face.zFail})
            visit(*v);
}

bool IsLiteral(const PassStateValue& value, float literal)
{
    // A value that names a property never counts as a literal, even if the property currently
    // holds that number.
    return value.nameID < 0 && value.value == literal;
}

// Judges the face by what is stored, not by evaluated values: the literals 8, 0, 0, 0 make it
// inactive, while a face whose `comp` names a property is active even if that property evaluates
// to 8. Whether stencil is enabled therefore doesn't vary with the sheets.
bool StencilFaceIsActive(const PassStencilFace& face)
{
    return !(IsLiteral(face.comp, 8.0f) && IsLiteral(face.pass, 0.0f) && IsLiteral(face.fail, 0.0f) &&
             IsLiteral(face.zFail, 0.0f));
}

// The defaults repeat the inactive face's 8, 0, 0, 0, so a side that no stencil block sets ends up
// with those values.
struct StencilFaceDesc
{
    int32_t comp = 8, pass = 0, fail = 0, zFail = 0;
};

StencilFaceDesc StencilFaceFromValues(const PassStencilFace& face, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global)
{
    StencilFaceDesc desc;
    desc.comp = Clamped(PassStateEvaluate(face.comp, local, global), 0, 8);
    desc.pass = Clamped(PassStateEvaluate(face.pass, local, global), 0, 7);
    desc.fail = Clamped(PassStateEvaluate(face.fail, local, global), 0, 7);
    desc.zFail = Clamped(PassStateEvaluate(face.zFail, local, global), 0, 7);
    return desc;
}

// Creates all four states from the same pair of sheets. The device serial is stored with them so
// that FindEntry passes over entries made for an earlier device, whose states don't belong to the
// current one.
PassStateCacheEntry MakeEntry(GfxDevice& device, const PassState& state, uint32_t key,
                              const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    PassStateCacheEntry entry;
    entry.key = key;
    entry.deviceSerial = device.GetDeviceSerial();
    entry.blend = device.CreateBlendState(PassStateBlendDesc(state, local, global));
    entry.depth = device.CreateDepthState(PassStateDepthDesc(state, local, global));
    entry.raster = device.CreateRasterState(PassStateRasterDesc(state, local, global));
    entry.stencil = device.CreateStencilState(PassStateStencilDesc(state, local, global));
    entry.stencilRef = Clamped(PassStateEvaluate(state.stencilRef, local, global), INT32_MIN, INT32_MAX);
    return entry;
}

// The answer points into `stateCache`, so adding an entry may move what it points to; finish with
// it before any push_back.
const PassStateCacheEntry* FindEntry(const PassState& state, const GfxDevice& device, uint32_t key)
{
    const uint64_t serial = device.GetDeviceSerial();
    for (const PassStateCacheEntry& entry : state.stateCache)
        if (entry.key == key && entry.deviceSerial == serial)
            return &entry;
    return nullptr;
}

// A wanted dimension of 1 accepts every texture; otherwise the two must be equal.
bool DimensionFits(int32_t dimension, int32_t wanted)
{
    return wanted == 1 || dimension == wanted;
}

// The device's built-in texture of a built-in texture id, when one is set and its dimension fits.
bool BuiltinTextureOf(int32_t nameID, int32_t wanted, TextureLookupResult& result)
{
    // -1 has every bit set, so it is ruled out before its bits are read as a tag and an index. For
    // other names, the bits outside the index mask must equal the built-in tag exactly, and the
    // bits inside it give the slot.
    if (nameID == -1 || (uint32_t(nameID) & ~kFastPropertyNameIndexMask) != kFastPropertyNameBuiltinTexture ||
        !IsGfxDeviceCreated())
        return false;
    const int slot = int(uint32_t(nameID) & kFastPropertyNameIndexMask);
    if (slot >= kBuiltinTextureCount)
        return false;
    const BuiltinTextureRecord& record = GetGfxDevice().GetBuiltinParamValues().textures[slot];
    // An unset slot or a misfit leaves `result` untouched, so the caller can go on to its next
    // source.
    if (record.textureID == kNoTextureID || !DimensionFits(record.dimension, wanted))
        return false;
    result.textureID = record.textureID;
    result.dimension = record.dimension;
    result.multisampled = false;
    result.position = slot;
    return true;
}

bool SheetTextureOf(const ShaderPropertySheet* sheet, int32_t nameID, int32_t wanted,
                    TextureLookupResult& result)
{
    // A null sheet is treated like one that lacks the name.
    const int index = sheet != nullptr ? sheet->Find(nameID, ShaderPropertyKind::Texture) : -1;
    if (index < 0)
        return false;
    const ShaderPropertyTexture& entry = *reinterpret_cast<const ShaderPropertyTexture*>(sheet->ValueAt(index));
    if (entry.textureID != kNoTextureID && DimensionFits(entry.dimension, wanted))
    {
        result.textureID = entry.textureID;
        result.dimension = entry.dimension;
        result.multisampled = entry.bindingFlag == 1;
        result.position = index;
        return true;
    }
    // An entry without a fitting texture falls back to its own default built-in texture. This
    // happens before PropertyLookupTexture turns to the other sheet, so a local entry with a
    // usable default hides a global texture of the same name.
    return entry.defaultTextureName != -1 && BuiltinTextureOf(entry.defaultTextureName, wanted, result);
}

// Reached through the function pointer that BindPrograms puts in the lookup. Source and position
// are those of the lookup and stay as found even when the multisample check swaps the texture for
// a default one.
void ResolvePassTexture(const TextureParameter& p, const ParameterLookup& lookup,
                        ResolvedTextureParameter& resolved)
{
    TextureLookupResult found;
    PropertyLookupTexture(found, lookup.firstSheet, lookup.secondSheet, p.nameId, p.dimension);
    TextureBindingCheckMultisample(found, p.multisampled != 0, p.dimension, resolved.record);
    resolved.source = found.source;
    resolved.position = found.position;
}

// The pass's variants for the keywords: the last search's while nothing that could change its answer
// happened since (a request naming reserved keywords, or a pass left unusable, always searches).
void FindSubPrograms(ShaderScript::Pass& pass, const Shader* shader, const ShaderKeywordSet& keywords,
                     ShaderScript::SubProgram** chosen)
{
    PassState& state = pass.state;
    // Whether the keywords are reserved is answered once per reservation change: the serial read
    // before the search, so a keyword reserved meanwhile makes the next application search again.
    const uint64_t generation = ShaderVariantGeneration();
    const uint64_t reservedSerial = ReservedKeywordsSerial();
    // Generation, reservation serial and the keyword bits must all match. The remembered pointers
    // are handed out without a further test, so whatever frees or replaces a variant has to change
    // the generation.
    if (state.memoGeneration == generation && state.memoReservedSerial == reservedSerial &&
        std::memcmp(state.memoKeywords.words, keywords.words, sizeof(keywords.words)) == 0)
    {
        std::copy(state.memoChosen, state.memoChosen + kPassProgramSlotCount, chosen);
        return;
    }
    PassFindSubPrograms(pass.programs, shader != nullptr ? shader->GetInstanceID() : 0, keywords, chosen);
    // A search that failed variants changed the generation itself, so it is searched again next time.
    state.memoGeneration = pass.programs.unusable || IsKeywordSetReserved(keywords) ? 0 : generation;
    state.memoReservedSerial = reservedSerial;
    state.memoKeywords = keywords;
    std::copy(chosen, chosen + kPassProgramSlotCount, state.memoChosen);
}

// The device's threadable face, remembered for the last device asked (by address and serial, so a
// new device at a destroyed one's address is asked again): the cast costs more than the rest of a
// cached application's bookkeeping.
GfxThreadableDevice* ThreadableOf(GfxDevice& device)
{
    static const GfxDevice* s_Device = nullptr;
    static uint64_t s_Serial = 0;
    static GfxThreadableDevice* s_Threadable = nullptr;
    // A device without the threadable face is remembered too, as null, so the cast isn't repeated
    // for it.
    if (&device != s_Device || device.GetDeviceSerial() != s_Serial)
    {
        s_Threadable = dynamic_cast<GfxThreadableDevice*>(&device);
        s_Device = &device;
        s_Serial = device.GetDeviceSerial();
    }
    return s_Threadable;
}

// Stage s + 1 of the pass goes to slot s (vertex first) with its values; the OpenGL ES device reads
// slot 0 only.
void BindPrograms(GfxDevice& device, PassState& state, ShaderScript::SubProgram* const* chosen,
                  const ShaderPropertySheet& local, const ShaderPropertySheet* global)
{
    const GpuProgram* programs[kPassStageValueSlots] = {};
    GfxShaderStageBind binds[kPassStageValueSlots];
    ParameterLookup lookup{&local, global, nullptr, 0, &ResolvePassTexture};
    int count = 0;
    for (int stage = 1; stage < kPassProgramSlotCount; ++stage)
    {
        ShaderScript::SubProgram* sub = chosen[stage];
        if (sub == nullptr || sub->GetGpuProgram() == nullptr)
            continue;
        // The buffers belong to the pass and are refilled from empty at each application. `binds`
        // only holds pointers to them, so their contents have to be complete before the device
        // call below.
        GpuValuesBuffer& values = state.stageValues[stage - 1];
        values.resize_uninitialized(0);
        WriteParameterValues(sub->parameters, lookup, values, nullptr);
        programs[stage - 1] = sub->GetGpuProgram();
        binds[stage - 1].parameters = &sub->parameters;
        binds[stage - 1].values = &values;
        // The highest filled stage, not the number of programs: with stages 1 and 3 present, the
        // count is 3 and slot 1 is passed as null.
        count = stage;
    }
    if (GfxThreadableDevice* threadable = ThreadableOf(device))
        threadable->SetShadersThreadable(programs, binds, count);
    else
        device.SetShadersMainThread(programs, binds, count);
}

void SetBuiltinVector(BuiltinShaderParamValues& builtins, const char* name, float x, float y, float z,
                      float w)
{
    int index = -1;
    // A name that isn't a known built-in vector is skipped silently, and an index outside the
    // array is never written.
    if (FindBuiltinVectorParam(name, index) && index >= 0 && index < kBuiltinVectorCount)
        builtins.vectors[index] = Vector4f(x, y, z, w);
}

float TimeDelta(float value)
{
    // The negated comparison also sends NaN to the lower bound, which matters for the smoothed
    // delta that SetBuiltinTimeValues doesn't test itself. The result lies between 0.005 and 0.2,
    // so its reciprocal stays between about 5 and 200 and a zero delta can't cause a division by
    // zero.
    if (!(value >= 0.005f))
        return 0.005f;
    return value > 0.2f ? 0.2f : value;
}
} // namespace

// Resolution order is literal, local sheet, global sheet, then 0. `foundLocally` is only ever
// written false, so the caller sets it to true first and may share one flag among many values. It
// turns false as soon as the local sheet misses, even if the global sheet has the name.
float PassStateEvaluate(const PassStateValue& value, const ShaderPropertySheet* local,
                        const ShaderPropertySheet* global, bool* foundLocally)
{
    if (value.nameID < 0)
        return value.value;
    float out = 0.0f;
    if (local != nullptr && SheetScalar(*local, value.nameID, out))
        return out;
    if (foundLocally != nullptr)
        *foundLocally = false;
    if (global != nullptr && SheetScalar(*global, value.nameID, out))
        return out;
    return 0.0f;
}

GfxBlendState PassStateBlendDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global)
{
    GfxBlendState desc;
    for (int i = 0; i < kPassStateRenderTargets; ++i)
    {
        // Without separate blending, target 0's settings are repeated for every target, so the
        // description is complete either way. The clamps keep each number within the byte it is
        // cast to.
        const PassTargetBlend& blend = state.blend[state.separateTargetBlend != 0 ? i : 0];
        desc.srcBlend[i] = uint8_t(Clamped(PassStateEvaluate(blend.srcBlend, local, global), 0, 10));
        desc.destBlend[i] = uint8_t(Clamped(PassStateEvaluate(blend.destBlend, local, global), 0, 10));
        desc.srcBlendAlpha[i] = uint8_t(Clamped(PassStateEvaluate(blend.srcBlendAlpha, local, global), 0, 10));
        desc.destBlendAlpha[i] = uint8_t(Clamped(PassStateEvaluate(blend.destBlendAlpha, local, global), 0, 10));
        desc.blendOp[i] = uint8_t(Clamped(PassStateEvaluate(blend.blendOp, local, global), 0, 35));
        desc.blendOpAlpha[i] = uint8_t(Clamped(PassStateEvaluate(blend.blendOpAlpha, local, global), 0, 35));
        desc.writeMask[i] = uint8_t(Clamped(PassStateEvaluate(blend.colMask, local, global), 0, 15));
    }
    // Truncated before the test, so 0.5 counts as off while 1 and -1 count as on. The depth-write
    // flag in PassStateDepthDesc follows the same rule.
    desc.alphaToMask = Clamped(PassStateEvaluate(state.alphaToMask, local, global), INT32_MIN, INT32_MAX) != 0;
    return desc;
}

GfxDepthState PassStateDepthDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global)
{
    GfxDepthState desc;
    desc.depthWrite = Clamped(PassStateEvaluate(state.zWrite, local, global), INT32_MIN, INT32_MAX) != 0;
    desc.depthFunc = Clamped(PassStateEvaluate(state.zTest, local, global), 0, 8);
    return desc;
}

GfxRasterState PassStateRasterDesc(const PassState& state, const ShaderPropertySheet* local,
                                   const ShaderPropertySheet* global)
{
    GfxRasterState desc;
    desc.cullMode = Clamped(PassStateEvaluate(state.culling, local, global), 0, 2);
    // The units are cut to a whole number, 1.9 becoming 1, while the factor below keeps its
    // fraction and is replaced by 0 only when it isn't finite.
    desc.depthBias =
        float(Clamped(PassStateEvaluate(state.offsetUnits, local, global), INT32_MIN, INT32_MAX));
    const float slope = PassStateEvaluate(state.offsetFactor, local, global);
    desc.slopeDepthBias = std::isfinite(slope) ? slope : 0.0f;
    // Flag bit 0: depth clipping off (depths clamped instead).
    if (Clamped(PassStateEvaluate(state.zClip, local, global), 0, 1) == 0)
        desc.flags |= 1u;
    return desc;
}

GfxStencilState PassStateStencilDesc(const PassState& state, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global)
{
    GfxStencilState desc;
    const bool both = StencilFaceIsActive(state.stencil[kPassStencilBoth]);
    const bool frontSet = StencilFaceIsActive(state.stencil[kPassStencilFront]);
    const bool backSet = StencilFaceIsActive(state.stencil[kPassStencilBack]);
    desc.enabled = both || frontSet || backSet;
    // Leaving early keeps everything else at its defaults, so passes without stencil all describe
    // one identical state, whatever their masks hold.
    if (!desc.enabled)
        return desc;
    desc.readMask = uint8_t(Clamped(PassStateEvaluate(state.stencilReadMask, local, global), 0, 255));
    desc.writeMask = uint8_t(Clamped(PassStateEvaluate(state.stencilWriteMask, local, global), 0, 255));
    StencilFaceDesc front, back;
    if (frontSet)
        front = StencilFaceFromValues(state.stencil[kPassStencilFront], local, global);
    if (backSet)
        back = StencilFaceFromValues(state.stencil[kPassStencilBack], local, global);
    // The shared block is applied last and replaces the separate ones on the sides that culling
    // selects: cull 0 sets both, 1 only the back, 2 only the front. With cull 2 and a separate
    // back block, the front takes the shared values and the back keeps its own.
    if (both)
    {
        const int32_t cull = Clamped(PassStateEvaluate(state.culling, local, global), 0, 2);
        const StencilFaceDesc shared = StencilFaceFromValues(state.stencil[kPassStencilBoth], local, global);
        if (cull != 1)
            front = shared;
        if (cull == 0 || cull == 1)
            back = shared;
    }
    desc.func = front.comp;
    desc.passOp = front.pass;
    desc.failOp = front.fail;
    desc.zFailOp = front.zFail;
    desc.backFunc = back.comp;
    desc.backPassOp = back.pass;
    desc.backFailOp = back.fail;
    desc.backZFailOp = back.zFail;
    return desc;
}

// Looks the named values up in the shader's defaults alone, with no global sheet, so a single miss
// marks the pass as dependent on globals. If `zTest` names a property the defaults hold, the flag
// stays false; if `culling` names one they lack, it becomes true, and ApplyPass then builds the
// states anew each time.
void PassStateFindGlobalDependence(PassState& state, const ShaderPropertySheet& shaderDefaults)
{
    bool onlyLocal = true;
    ForEachStateValue(state,
                      [&](const PassStateValue& value)
                      {
                          // Literals, and names with a bit outside the index mask, take no part in
                          // the decision.
                          if (value.nameID >= 0 &&
                              (uint32_t(value.nameID) & ~kFastPropertyNameIndexMask) == 0)
                              PassStateEvaluate(value, &shaderDefaults, nullptr, &onlyLocal);
                      });
    state.dependsOnGlobals = !onlyLocal;
}

// Requires `properties` in ascending order and keeps it so, without repeats: merging 5 and 7 into
// {3, 7} gives {3, 5, 7}. The position is searched again for each ID because an insert shifts the
// elements and may move the storage.
void MergeStateProperties(const dynamic_array<int32_t>& ids, dynamic_array<int32_t>& properties)
{
    for (int32_t id : ids)
    {
        int32_t* at = std::lower_bound(properties.begin(), properties.end(), id);
        if (at == properties.end() || *at != id)
            properties.insert(at, id);
    }
}

// The dependence flag is stored in the pass itself, while its property IDs join a list that
// several passes can share, since merging drops repeats.
void PassCollectStateProperties(ShaderScript::Pass& pass, const ShaderPropertySheet& shaderDefaults,
                                dynamic_array<int32_t>& shaderProperties)
{
    PassStateFindGlobalDependence(pass.state, shaderDefaults);
    MergeStateProperties(pass.stateProperties, shaderProperties);
}

// Rounds toward zero. The range is tested on floats first, because casting a float that doesn't
// fit an integer is undefined. NaN becomes 0 before the clamping. In the range 0 to 10, 3.9 gives
// 3 and 12 gives 10. As a float, INT32_MAX rounds up to 2147483648, so the >= test catches
// everything too large for the cast.
int32_t PassStateTruncate(float value, int32_t low, int32_t high)
{
    if (std::isnan(value))
        value = 0.0f;
    if (!(value >= float(low)))
        return low;
    if (value >= float(high))
        return high;
    return int32_t(value);
}

bool BlendOpsAreSupported(bool separateTargets, const PassBlendOps* targets, int targetCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Separate blending is a capability of its own, tested before any operation. After that, one
    // unsupported target is enough to refuse the whole set.
    if (separateTargets && !caps.hasSeparateMRTBlend)
        return false;
    for (int target = 0; target < targetCount; ++target)
    {
        const int32_t color = targets[target].color;
        const int32_t alpha = targets[target].alpha;
        // Operations 3 and 4 need the capability whether they are used for color or for alpha.
        const bool minMax = color == 3 || color == 4 || alpha == 3 || alpha == 4;
        if (minMax && !caps.hasBlendMinMax)
            return false;
        if (color >= 5 && color <= 20 && !caps.hasBlendLogicOps)
            return false;
        // Operations 21 to 35 have to be the same for color and alpha: color 22 with alpha 0 is
        // refused even when the capability is present, and the next test refuses the reverse,
        // alpha 22 with color 0.
        if (color >= 21 && color <= 35 && (alpha != color || !caps.hasBlendAdvanced))
            return false;
        if (alpha >= 21 && alpha <= 35 && alpha != color)
            return false;
    }
    return true;
}

bool PassStateBlendIsSupported(const PassState& state)
{
    PassBlendOps ops[kPassStateRenderTargets];
    const int targets = state.separateTargetBlend != 0 ? kPassStateRenderTargets : 1;
    // Judges the stored `value` fields without resolving property names, since no sheet is at
    // hand. The clamp is wider than the ranges tested in BlendOpsAreSupported, so a number that is
    // too large isn't pulled onto an operation with a meaning there: 300 becomes 255, not 35.
    for (int target = 0; target < targets; ++target)
        ops[target] = {Clamped(state.blend[target].blendOp.value, -1, 255),
                       Clamped(state.blend[target].blendOpAlpha.value, -1, 255)};
    return BlendOpsAreSupported(state.separateTargetBlend != 0, ops, targets);
}

bool PassBlendIsSupported(const ShaderScript::Pass& pass)
{
    return !pass.programs.unusable && PassStateBlendIsSupported(pass.state);
}

// Hashes the bit patterns of the evaluated values in list order, so states are found again only if
// the same list, in the same order, made the key. 0.0 and -0.0 give different keys although they
// compare equal. An empty list gives key 0 whatever the sheets hold.
uint32_t StateKeyForProperties(const dynamic_array<int32_t>& properties, const ShaderPropertySheet* local,
                               const ShaderPropertySheet* global)
{
    if (properties.empty())
        return 0;
    dynamic_array<uint32_t> words(kMemTempAlloc);
    words.reserve(properties.size());
    for (int32_t id : properties)
    {
        // The 0.0 is only a placeholder next to a property name; a name held by neither sheet also
        // adds 0.0 to the key.
        const float value = PassStateEvaluate(PassStateValue{0.0f, id}, local, global);
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        words.push_back(word);
    }
    return XXH32(words.data(), words.size() * sizeof(uint32_t), kPassStateKeySeed);
}

bool PassAddStatesForKey(GfxDevice& device, PassState& state, uint32_t key, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global)
{
    // False means either that the key is already there for this device or that the cache is full.
    // A full cache does no harm to the result, because ApplyPass then builds the missing states at
    // each application.
    if (FindEntry(state, device, key) != nullptr || state.stateCache.size() >= kPassStateCacheLimit)
        return false;
    state.stateCache.push_back(MakeEntry(device, state, key, local, global));
    return true;
}

void IntShaderCreateStatesForKey(GfxDevice& device, ShaderScript::IntShader& shader, uint32_t key,
                                 const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    // Prepares states ahead of drawing so that ApplyPass finds them. Passes that depend on globals
    // are left out because ApplyPass doesn't consult the cache for them, and other pass kinds
    // because PassApply never sends them there.
    for (ShaderScript::SubShader* subShader : shader.subShaders)
        for (ShaderScript::Pass* pass : subShader->passes)
            if (pass->kind == ShaderScript::PassKind::kNormal && !pass->state.dependsOnGlobals)
                PassAddStatesForKey(device, pass->state, key, local, global);
}

// The bits outside the index mask choose the path: a built-in name is looked up on the device
// alone, any other name in the local and then the global sheet. A name of -1 goes straight to the
// default texture.
void PropertyLookupTexture(TextureLookupResult& result, const ShaderPropertySheet* local,
                           const ShaderPropertySheet* global, int32_t nameID, int32_t wantedDimension)
{
    result = TextureLookupResult();
    if (nameID != -1 && (uint32_t(nameID) & ~kFastPropertyNameIndexMask) == kFastPropertyNameBuiltinTexture)
    {
        if (BuiltinTextureOf(nameID, wantedDimension, result))
        {
            result.source = kParameterSourceBuiltin;
            return;
        }
    }
    else if (nameID != -1)
    {
        if (SheetTextureOf(local, nameID, wantedDimension, result))
        {
            result.source = kParameterSourceFirstSheet;
            return;
        }
        if (SheetTextureOf(global, nameID, wantedDimension, result))
        {
            result.source = kParameterSourceSecondSheet;
            return;
        }
    }
    // Starting afresh keeps source and position at their defaults, so the fallback isn't reported
    // as coming from a sheet or a built-in slot.
    result = TextureLookupResult();
    result.textureID = GetDefaultTextureIDForDimension(wantedDimension);
    result.dimension = wantedDimension;
}

void TextureBindingCheckMultisample(const TextureLookupResult& texture, bool samplerMultisampled,
                                    int32_t wantedDimension, GfxTextureParam& binding)
{
    // Only `textureID` of the binding is written here. If texture and sampler disagree about
    // multisampling, in either direction, the texture found is dropped for the default one of the
    // wanted dimension.
    if (texture.multisampled == samplerMultisampled)
    {
        binding.textureID = texture.textureID != kNoTextureID
                                ? texture.textureID
                                : GetDefaultTextureIDForDimension(wantedDimension);
        return;
    }
    if (texture.multisampled)
        WarningString(
            "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to "
            "avoid undefined behavior. Please use Texture2DMS in the shader.");
    else
        WarningString(
            "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to "
            "avoid undefined behavior. Please enable the bindMS flag on the texture.");
    binding.textureID = GetDefaultTextureIDForDimension(wantedDimension);
}

void ApplyRenderStateOverride(const RenderStateOverride& stateOverride, PassStateCacheEntry& states,
                              int32_t& stencilRef)
{
    if (stateOverride.mask & kRenderStateOverrideBlend)
        states.blend = stateOverride.blend;
    if (stateOverride.mask & kRenderStateOverrideDepth)
        states.depth = stateOverride.depth;
    if (stateOverride.mask & kRenderStateOverrideRaster)
        states.raster = stateOverride.raster;
    // The new reference goes out through the separate parameter; `states.stencilRef` keeps the
    // pass's own value.
    if (stateOverride.mask & kRenderStateOverrideStencil)
    {
        states.stencil = stateOverride.stencil;
        stencilRef = stateOverride.stencilRef;
    }
}

int32_t ApplyPass(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out, const RenderStateOverride* stateOverride,
                  PassStencilSetting stencil)
{
    ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
    FindSubPrograms(pass, shader, keywords, chosen);
    if (out != nullptr)
        std::copy(chosen, chosen + kPassProgramSlotCount, out);
    const ShaderPropertySheet* global = &GetGlobalShaderProperties();
    PassState& state = pass.state;
    BindPrograms(device, state, chosen, properties, global);
    const ShaderScript::SubProgram* vertex = chosen[kShaderStageVertex];
    // Without a vertex variant the answer is -1, the same value PassApply gives for passes that
    // aren't normal.
    const int32_t channels = vertex != nullptr ? vertex->vertexInputChannels : -1;

    // A cached entry would keep the global values from the moment it was made, so passes that read
    // globals skip the search.
    const PassStateCacheEntry* entry = state.dependsOnGlobals ? nullptr : FindEntry(state, device, stateKey);
    PassStateCacheEntry made;
    if (entry == nullptr)
    {
        made = MakeEntry(device, state, stateKey, &properties, global);
        // Stored before the override below is applied, so the cache holds only the pass's own
        // states. `entry` then points to the local copy, which a growing cache can't move.
        if (!state.dependsOnGlobals && state.stateCache.size() < kPassStateCacheLimit)
            state.stateCache.push_back(made);
        entry = &made;
    }
    int32_t stencilRef = entry->stencilRef;
    if (stateOverride != nullptr && stateOverride->mask != 0)
    {
        // Copying first confines the override to this application and leaves the cached entry as
        // it was. When `made` is already in use there is nothing to copy.
        if (entry != &made)
            made = *entry;
        ApplyRenderStateOverride(*stateOverride, made, stencilRef);
        entry = &made;
    }
    device.SetBlendState(entry->blend);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    // The devices ignore a null stencil state, so an override without one still sets its reference.
    if (stencil == PassStencilSetting::kStateAndReference && entry->stencil != nullptr)
        device.SetStencilState(entry->stencil, stencilRef);
    else
        device.SetStencilRef(stencilRef);
    return channels;
}

int32_t PassApply(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out, const RenderStateOverride* stateOverride,
                  PassStencilSetting stencil, const CommandBufferGrab* grab)
{
    device.CountPassSetUp();
    // Counted for every pass kind, including those that bind no programs.
    ++g_ImmediateRecord.setUpCount;
    int32_t channels = -1;
    if (pass.kind == ShaderScript::PassKind::kNormal)
        channels = ApplyPass(device, pass, stateKey, shader, keywords, properties, out, stateOverride, stencil);
    else
    {
        if (pass.kind == ShaderScript::PassKind::kGrabPass)
        {
            // Only a grab that comes with a map takes the command buffer path; a null `grab` or a
            // null map falls back to the global sheet.
            if (grab != nullptr && grab->map != nullptr)
                PassGrabForCommandBuffer(pass, *grab);
            else
                PassGrab(pass, GetGlobalShaderProperties());
        }
        // Clears the caller's array so that it doesn't keep variants from an earlier pass.
        if (out != nullptr)
            std::fill(out, out + kPassProgramSlotCount, nullptr);
    }
    g_ImmediateRecord.pass = &pass;
    g_ImmediateRecord.keywords = keywords;
    g_ImmediateRecord.channels = channels;
    return channels;
}

void SetBuiltinTimeValues(GfxDevice& device, float t)
{
    ShaderTimeInputs inputs;
    GetShaderTimeInputs(inputs);
    // A negative `t` asks for the time since the level was loaded.
    if (t < 0.0f)
        t = float(inputs.timeSinceLevelLoad);
    const float dt = inputs.deltaTime;
    // Tested before anything is written, so a bad time leaves both the values and the dirty flag
    // as they were. A NaN `t` isn't below 0, so it passes the replacement above and is caught
    // here.
    if (!std::isfinite(t) || !std::isfinite(dt))
    {
        ErrorString(
            "SetBuiltinTimeValues: the time is not a finite number; the built-in time values are kept");
        return;
    }
    constexpr float kPi = 3.14159265358979323846f;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const float last = t - dt;
    // With t = 10 and a delta of 0.5, `_Time` is (0.5, 10, 20, 30) and `_LastTime` is (0.475, 9.5,
    // 19, 28.5).
    SetBuiltinVector(builtins, "_Time", t / 20.0f, t, 2.0f * t, 3.0f * t);
    SetBuiltinVector(builtins, "_LastTime", last / 20.0f, last, 2.0f * last, 3.0f * last);
    SetBuiltinVector(builtins, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f),
                     std::sin(t));
    SetBuiltinVector(builtins, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f),
                     std::cos(t));
    // Each multiple is wrapped on its own: t = 4 gives about 0.858, 1.717, 2.575 and 0.292.
    SetBuiltinVector(builtins, "_PiTime", std::fmod(t, kPi), std::fmod(2.0f * t, kPi),
                     std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi));
    const float d = TimeDelta(dt);
    const float s = TimeDelta(inputs.smoothDeltaTime);
    // Uses the clamped deltas, unlike `_LastTime`, which takes the raw one: a delta of 0.5 appears
    // here as 0.2 with the reciprocal 5.
    SetBuiltinVector(builtins, "durez_DeltaTime", d, 1.0f / d, s, 1.0f / s);
    builtins.dirty = 1;
}

// The reference follows later set-ups; copy the record to keep a particular one.
const ImmediateDrawPassRecord& GetImmediateDrawPassRecord()
{
    return g_ImmediateRecord;
}

// Drops the pass pointer and also sets the set-up count back to its default.
void ResetImmediateDrawPassRecord()
{
    g_ImmediateRecord = ImmediateDrawPassRecord();
}
