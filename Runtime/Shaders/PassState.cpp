#include "Runtime/Shaders/PassState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
ImmediateDrawPassRecord g_ImmediateRecord;

// A sheet's float, or a vector's first component; false when it holds neither.
bool SheetScalar(const ShaderPropertySheet& sheet, int32_t nameID, float& out)
{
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

// Truncated to an integer and held within [low, high]; NaN gives low.
int32_t Clamped(float value, int32_t low, int32_t high)
{
    if (!(value >= float(low)))
        return low;
    if (value >= float(high))
        return high;
    return int32_t(value);
}

bool StateDependsOnGlobals(const PassState& state, const ShaderPropertySheet* local)
{
    bool onlyLocal = true;
    auto check = [&](const PassStateValue& value) { PassStateEvaluate(value, local, nullptr, &onlyLocal); };
    const int targets = state.separateTargetBlend != 0 ? kPassStateRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
        for (const PassStateValue* v : {&state.blend[i].srcBlend, &state.blend[i].destBlend, &state.blend[i].blendOp,
                                        &state.blend[i].colMask})
            check(*v);
    for (const PassStateValue* v : {&state.zWrite, &state.zTest, &state.culling, &state.offsetFactor,
                                    &state.offsetUnits, &state.alphaToMask})
        check(*v);
    return !onlyLocal;
}

PassStateCacheEntry MakeEntry(GfxDevice& device, const PassState& state, uint32_t key,
                              const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    PassStateCacheEntry entry;
    entry.key = key;
    entry.deviceSerial = device.GetDeviceSerial();
    entry.blend = device.CreateBlendState(PassStateBlendDesc(state, local, global));
    entry.depth = device.CreateDepthState(PassStateDepthDesc(state, local, global));
    entry.raster = device.CreateRasterState(PassStateRasterDesc(state, local, global));
    entry.stencil = device.CreateStencilState(GfxStencilState());
    return entry;
}

const PassStateCacheEntry* FindEntry(const PassState& state, const GfxDevice& device, uint32_t key)
{
    for (const PassStateCacheEntry& entry : state.stateCache)
        if (entry.key == key && entry.deviceSerial == device.GetDeviceSerial())
            return &entry;
    return nullptr;
}

void BindPrograms(GfxDevice& device, ShaderScript::SubProgram* const* chosen)
{
    // Stage s + 1 of the pass goes to slot s (vertex first); the OpenGL ES device reads slot 0 only.
    const GpuProgram* programs[kPassProgramSlotCount - 1] = {};
    GfxShaderStageBind binds[kPassProgramSlotCount - 1];
    int count = 0;
    for (int stage = 1; stage < kPassProgramSlotCount; ++stage)
    {
        ShaderScript::SubProgram* sub = chosen[stage];
        if (sub == nullptr || sub->GetGpuProgram() == nullptr)
            continue;
        programs[stage - 1] = sub->GetGpuProgram();
        binds[stage - 1].parameters = &sub->parameters;
        count = stage;
    }
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, binds, count);
    else
        device.SetShadersMainThread(programs, binds, count);
}
} // namespace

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
        const PassTargetBlend& blend = state.blend[state.separateTargetBlend != 0 ? i : 0];
        desc.srcBlend[i] = uint8_t(Clamped(PassStateEvaluate(blend.srcBlend, local, global), 0, 10));
        desc.dstBlend[i] = uint8_t(Clamped(PassStateEvaluate(blend.destBlend, local, global), 0, 10));
        desc.blendOp[i] = uint8_t(Clamped(PassStateEvaluate(blend.blendOp, local, global), 0, 35));
        desc.writeMask[i] = uint8_t(Clamped(PassStateEvaluate(blend.colMask, local, global), 0, 15));
    }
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
    desc.depthBias = float(Clamped(PassStateEvaluate(state.offsetUnits, local, global), INT32_MIN, INT32_MAX));
    const float slope = PassStateEvaluate(state.offsetFactor, local, global);
    desc.slopeDepthBias = std::isfinite(slope) ? slope : 0.0f;
    return desc;
}

bool PassAddStatesForKey(GfxDevice& device, PassState& state, uint32_t key, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global)
{
    if (FindEntry(state, device, key) != nullptr || state.stateCache.size() >= kPassStateCacheLimit)
        return false;
    state.stateCache.push_back(MakeEntry(device, state, key, local, global));
    return true;
}

int32_t ApplyPass(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out)
{
    ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
    PassFindSubPrograms(pass.programs, shader != nullptr ? shader->GetInstanceID() : 0, keywords, chosen);
    if (out != nullptr)
        std::copy(chosen, chosen + kPassProgramSlotCount, out);
    BindPrograms(device, chosen);
    const ShaderScript::SubProgram* vertex = chosen[kShaderStageVertex];
    const int32_t channels = vertex != nullptr ? vertex->vertexInputChannels : -1;

    const ShaderPropertySheet* global = &GetGlobalShaderProperties();
    PassState& state = pass.state;
    const bool dependsOnGlobals = StateDependsOnGlobals(state, &properties);
    const PassStateCacheEntry* entry = dependsOnGlobals ? nullptr : FindEntry(state, device, stateKey);
    PassStateCacheEntry made;
    if (entry == nullptr)
    {
        made = MakeEntry(device, state, stateKey, &properties, global);
        if (!dependsOnGlobals && state.stateCache.size() < kPassStateCacheLimit)
            state.stateCache.push_back(made);
        entry = &made;
    }
    const int stencilRef =
        Clamped(PassStateEvaluate(state.stencilRef, &properties, global), INT32_MIN, INT32_MAX);
    device.SetBlendState(entry->blend);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    device.SetStencilState(entry->stencil, stencilRef);
    device.ApplyShaderPropertiesCopied(properties);
    return channels;
}

int32_t PassApply(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out)
{
    ++g_ImmediateRecord.setUpCount;
    int32_t channels = -1;
    if (pass.kind == ShaderScript::PassKind::kNormal)
        channels = ApplyPass(device, pass, stateKey, shader, keywords, properties, out);
    else if (out != nullptr)
        std::fill(out, out + kPassProgramSlotCount, nullptr);
    g_ImmediateRecord.pass = &pass;
    g_ImmediateRecord.channels = channels;
    return channels;
}

const ImmediateDrawPassRecord& GetImmediateDrawPassRecord()
{
    return g_ImmediateRecord;
}

void ResetImmediateDrawPassRecord()
{
    g_ImmediateRecord = ImmediateDrawPassRecord();
}
