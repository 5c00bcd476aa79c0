#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
CommandBufferBuiltinTextureSource s_BuiltinSource = nullptr;

// An object the buffer names: one in memory (made at run time or loaded already), else loaded.
Object* ResolveInstance(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectInInstanceIDMap(instanceID); object != nullptr)
        return object;
    return InstanceIDToObjectWithLoad(instanceID);
}

// The execution's messages that are logged once per distinct text.
void LogOnce(uint32_t mode, int32_t instanceID, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogOnce(uint32_t mode, int32_t instanceID, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogMessageOnce(core::string(text), mode, instanceID);
}

const char* PropertyNameText(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    const char* text = FastPropertyNameGetName(name);
    return text != nullptr ? text : "";
}

bool IsComputeSuitable(int32_t kind)
{
    switch (RenderCommandType(kind))
    {
        case RenderCommandType::kSetComputeValueParam:
        case RenderCommandType::kSetComputeTextureParam:
        case RenderCommandType::kSetComputeBufferParam:
        case RenderCommandType::kDispatchCompute:
        case RenderCommandType::kCopyBufferCounter:
        case RenderCommandType::kCopyTexture:
        case RenderCommandType::kPluginEvent:
        case RenderCommandType::kReserved38:
        case RenderCommandType::kReserved39:
        case RenderCommandType::kGPUFenceUpdate:
        case RenderCommandType::kGPUFenceWait:
            return true;
        default:
            return false;
    }
}

Object* ListEntry(const dynamic_array<Object*>& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

RenderTexture* AsRenderTexture(Object* object)
{
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

Texture* AsTexture(Object* object)
{
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

template <class Record>
Record Read(const unsigned char* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof(Record));
    return record;
}

// What execution restores after the stream unless the caller keeps the device state.
struct SavedDeviceState
{
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool scissorEnabled = false;
    RectInt scissor;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f world;
    int colorCount = 0;
    RenderSurfaceBase* colors[kCommandBufferMaxColorTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* activeTexture = nullptr;
    uint8_t contextFlag = 0;
};

struct StreamRun
{
    bool targetsChanged = false;
    bool scissorTouched = false;
    // The shadow map last given a sampling mode, with the filter mode it had before.
    RenderTexture* shadowMap = nullptr;
    int32_t shadowMapFilterMode = 0;
};

bool SetRenderTargetMulti(CommandBufferState& state, const RenderCommandSetRenderTargetMulti& record)
{
    GfxDevice& device = GetGfxDevice();
    const int count = record.colorCount;
    if (count < 0 || count > kCommandBufferMaxColorTargets)
        return false;
    RenderSurfaceBase* colors[kCommandBufferMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        Object* object = ListEntry(state.targets, record.colorTargetIndices[i]);
        if (!GetAndCheckRT(state, record.colorTypes[i], record.colorNameIDs[i],
                           "SetRenderTarget color buffer", object))
        {
            ok = false;
            continue;
        }
        RenderTexture* texture = RenderTextureEnsureCreated(AsRenderTexture(object));
        if (i == 0)
            first = texture;
        colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    }
    Object* depthObject = ListEntry(state.targets, record.depthTargetIndex);
    if (!GetAndCheckRT(state, record.depthType, record.depthNameID, "SetRenderTarget depth buffer",
                       depthObject))
        ok = false;
    if (!ok)
        return false;
    RenderTexture* depthTexture = RenderTextureEnsureCreated(AsRenderTexture(depthObject));
    RenderSurfaceBase* depth =
        depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTextureSetRenderTargets(count, colors, depth, first, record.mipLevel, record.cubeFace,
                                  record.depthSlice, 0);
    return true;
}

void SetGlobalArray(CommandBufferPassContext& context, int32_t kind, const unsigned char* record)
{
    const auto header = Read<RenderCommandSetGlobalArray>(record);
    const unsigned char* values = record + sizeof(RenderCommandSetGlobalArray);
    const ShaderPropertyKind propertyKind =
        RenderCommandType(kind) == RenderCommandType::kSetGlobalFloatArray    ? ShaderPropertyKind::Float
        : RenderCommandType(kind) == RenderCommandType::kSetGlobalVectorArray ? ShaderPropertyKind::Vector
                                                                              : ShaderPropertyKind::Matrix;
    context.properties->SetArray(header.nameID, propertyKind, values, header.count);
}

void Blit(CommandBufferState& state, const RenderCommandBlit& record)
{
    Object* sourceObject = ListEntry(state.textures, record.sourceIndex);
    if (sourceObject == nullptr && record.sourceType != kBuiltinRTCurrentActive)
        GetAndCheckRT(state, record.sourceType, record.sourceNameID, "Blit source", sourceObject);
    bool currentOk = true;
    if (sourceObject == nullptr && record.sourceType == kBuiltinRTCurrentActive)
        currentOk = GetAndCheckRT(state, record.sourceType, record.sourceNameID, "Blit source", sourceObject);
    Object* destinationObject = ListEntry(state.targets, record.destinationIndex);
    if (!GetAndCheckRT(state, record.destinationType, record.destinationNameID, "Blit destination",
                       destinationObject) ||
        !currentOk)
        return;
    Texture* source = AsTexture(sourceObject);
    RenderTexture* destination = AsRenderTexture(destinationObject);
    const int32_t materialID =
        record.materialIndex >= 0 && size_t(record.materialIndex) < state.buffer->GetMaterials().size()
            ? state.buffer->GetMaterials()[size_t(record.materialIndex)]
            : 0;
    Object* materialObject = materialID != 0 ? ResolveInstance(materialID) : nullptr;
    if (materialObject != nullptr && source != nullptr && materialObject->Is<Material>())
        BlitTextureWithMaterial(*source, destination, -1, 0, *static_cast<Material*>(materialObject),
                                record.shaderPass);
    else
        GraphicsBlit(source, destination);
}
ComputeShader* ComputeShaderByID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? ResolveInstance(instanceID) : nullptr;
    return object != nullptr && object->Is<ComputeShader>() ? static_cast<ComputeShader*>(object) : nullptr;
}

void CopyTextureCommand(CommandBufferState& state, const RenderCommandCopyTexture& r)
{
    Object* sourceObject = ListEntry(state.textures, r.sourceIndex);
    if (sourceObject == nullptr &&
        !GetAndCheckRT(state, r.sourceType, r.sourceNameID, "Copy source", sourceObject))
        return;
    Object* destinationObject = ListEntry(state.textures, r.destinationIndex);
    if (destinationObject == nullptr &&
        !GetAndCheckRT(state, r.destinationType, r.destinationNameID, "Copy destination", destinationObject))
        return;
    Texture* source = AsTexture(sourceObject);
    Texture* destination = AsTexture(destinationObject);
    if (RenderTexture* target = AsRenderTexture(destinationObject); target != nullptr)
        RenderTextureEnsureCreated(target);
    switch (r.mode)
    {
        case CopyTextureMode::kWhole:
            CopyTexture(source, destination);
            break;
        case CopyTextureMode::kElement:
            CopyTextureElement(source, r.sourceElement, destination, r.destinationElement);
            break;
        case CopyTextureMode::kElementAndMip:
            CopyTextureMip(source, r.sourceElement, r.sourceMip, destination, r.destinationElement,
                           r.destinationMip);
            break;
        case CopyTextureMode::kRegion:
            CopyTextureRegion(source, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth,
                              r.sourceHeight, destination, r.destinationElement, r.destinationMip,
                              r.destinationX, r.destinationY);
            break;
    }
}
} // namespace

void SetCommandBufferBuiltinTextureSource(CommandBufferBuiltinTextureSource source)
{
    s_BuiltinSource = source;
}

CommandBufferState* PrepareCommandBufferState(const RenderingCommandBuffer& buffer,
                                              TempRTPairList* callerTemporaries,
                                              RenderTexture* cameraTargetOverride)
{
    CommandBufferState* state = NEW_WITH_LABEL(CommandBufferState, kMemRenderer)();
    if (state == nullptr)
        return nullptr;
    state->buffer = &buffer;
    for (int32_t id : buffer.GetTargets())
        state->targets.push_back(id != 0 ? ResolveInstance(id) : nullptr);
    for (int32_t id : buffer.GetTextures())
        state->textures.push_back(id != 0 ? ResolveInstance(id) : nullptr);
    state->activeTemporaries = callerTemporaries != nullptr ? callerTemporaries : &state->ownTemporaries;
    if (s_BuiltinSource != nullptr)
        s_BuiltinSource(state->builtins);
    if (cameraTargetOverride != nullptr)
        state->builtins[kBuiltinRTCameraTarget] = cameraTargetOverride;
    state->setUp = true;
    return state;
}

void DestroyCommandBufferState(CommandBufferState* state)
{
    if (state == nullptr)
        return;
    ReleaseTempRTPairs(state->ownTemporaries);
    DeleteWithLabel(state, kMemRenderer);
}

TempRTPair* FindTempRTPair(CommandBufferState& state, int32_t nameID)
{
    if (!state.setUp)
    {
        ErrorStringMsg(
            "CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution",
            state.buffer != nullptr ? state.buffer->GetName().c_str() : "", PropertyNameText(nameID));
        return nullptr;
    }
    for (TempRTPair& pair : *state.activeTemporaries)
    {
        if (pair.nameID == nameID)
            return &pair;
    }
    return nullptr;
}

bool GetAndCheckRT(CommandBufferState& state, int32_t type, int32_t nameID, const char* what, Object*& object)
{
    const char* bufferName = state.buffer != nullptr ? state.buffer->GetName().c_str() : "";
    if (!state.setUp)
    {
        ErrorStringMsg(
            "CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution",
            bufferName);
        return false;
    }
    if (type == kBuiltinRTCurrentActive)
    {
        object = GetActiveRenderTexture(0);
        return true;
    }
    if (type >= kBuiltinRTCameraTarget && type <= kBuiltinRTLastBuiltin)
    {
        object = state.builtins[type];
        if (object == nullptr && type != kBuiltinRTCameraTarget)
        {
            LogOnce(kLogModeWarning, 0,
                    "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                    bufferName, what);
            return false;
        }
        return true;
    }
    if (nameID == -1)
        return true;
    TempRTPair* pair = FindTempRTPair(state, nameID);
    if (pair != nullptr && pair->texture != nullptr)
    {
        object = pair->texture;
        return true;
    }
    object = nullptr;
    LogOnce(kLogModeWarning, 0,
            "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
            PropertyNameText(nameID), bufferName, what);
    return false;
}

void ReleaseTempRTPairs(TempRTPairList& list)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (const TempRTPair& pair : list)
    {
        if (pool != nullptr && pair.texture != nullptr)
            pool->ReleaseTemporary(pair.texture);
    }
    list.clear();
}

void ExecuteCommandStream(const RenderingCommandBuffer& buffer, CommandBufferPassContext& context,
                          CommandBufferState& state, bool keepDeviceState, int32_t executionQueue)
{
    const AlignedGrowableBuffer& stream = buffer.GetStream();
    if (stream.GetSize() == 0 || !IsGfxDeviceCreated() || context.keywords == nullptr ||
        context.properties == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceState saved;
    device.GetGlobalDepthBias(&saved.depthBias, &saved.slopeDepthBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
    saved.world = device.GetWorldMatrix();
    saved.colorCount = device.GetActiveRenderTargetCount();
    if (saved.colorCount > kCommandBufferMaxColorTargets)
        saved.colorCount = kCommandBufferMaxColorTargets;
    for (int i = 0; i < saved.colorCount; ++i)
        saved.colors[i] = device.GetActiveRenderColorSurface(i);
    saved.depth = device.GetActiveRenderDepthSurface();
    saved.activeTexture = GetActiveRenderTexture(0);
    saved.contextFlag = context.executingCommandBuffer;
    context.executingCommandBuffer = 1;
    // The devices of this host have one queue: switching to another one and back is nothing.

    StreamRun run;
    RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
    int32_t previous = kRenderCommandTypeCount;
    int32_t kind = 0;
    const unsigned char* record = nullptr;
    size_t payload = 0;
    while (reader.Next(kind, record, payload))
    {
        if (kind < 0 || kind >= kRenderCommandTypeCount)
        {
            LogOnce(kLogModeError, 0,
                    "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind, previous,
                    buffer.GetName().c_str());
            break;
        }
        if (record == nullptr)
            break; // a cut record, reported by the reader
        switch (RenderCommandType(kind))
        {
            case RenderCommandType::kSetRenderTarget:
            {
                const auto r = Read<RenderCommandSetRenderTarget>(record);
                Object* object = ListEntry(state.targets, r.targetIndex);
                if (GetAndCheckRT(state, r.identifierType, r.identifierNameID, "SetRenderTarget", object))
                {
                    RenderTextureSetActive(RenderTextureEnsureCreated(AsRenderTexture(object)), r.mipLevel,
                                           r.cubeFace, r.depthSlice);
                    run.targetsChanged = true;
                }
                break;
            }
            case RenderCommandType::kSetRenderTargetMulti:
                if (SetRenderTargetMulti(state, Read<RenderCommandSetRenderTargetMulti>(record)))
                    run.targetsChanged = true;
                break;
            case RenderCommandType::kSetViewport:
            {
                const auto r = Read<RenderCommandRect>(record);
                device.SetViewport(RectInt{r.x, r.y, r.width, r.height});
                break;
            }
            case RenderCommandType::kSetScissor:
            {
                const auto r = Read<RenderCommandRect>(record);
                device.SetScissorRect(RectInt{r.x, r.y, r.width, r.height});
                run.scissorTouched = true;
                break;
            }
            case RenderCommandType::kClearScissor:
                device.DisableScissor();
                run.scissorTouched = true;
                break;
            case RenderCommandType::kBlit:
                Blit(state, Read<RenderCommandBlit>(record));
                run.targetsChanged = true;
                break;
            case RenderCommandType::kClearRenderTarget:
            {
                const auto r = Read<RenderCommandClearRenderTarget>(record);
                ColorRGBAf color;
                color.r = r.color[0];
                color.g = r.color[1];
                color.b = r.color[2];
                color.a = r.color[3];
                device.Clear(r.clearFlags & (kGfxClearColor | kGfxClearDepth | kGfxClearStencil), color,
                             r.depth, int(r.stencil));
                break;
            }
            case RenderCommandType::kGetTemporaryRT:
            {
                auto r = Read<RenderCommandGetTemporaryRT>(record);
                RenderBufferManager* pool = GetRenderBufferManagerPtr();
                if (pool == nullptr)
                    break;
                if (r.explicitParameters != 0)
                    r.descriptor.vrUsage = 0; // no single-pass stereo on this host
                RenderTexture* texture = RenderTextureEnsureCreated(pool->GetTemporary(r.descriptor));
                if (texture == nullptr)
                    break;
                TextureSetFilterMode(*texture, r.filterMode);
                state.activeTemporaries->push_back(TempRTPair{r.nameID, texture});
                RenderTextureSetAsTextureProperty(*texture, r.nameID, *context.properties);
                break;
            }
            case RenderCommandType::kReleaseTemporaryRT:
            {
                const auto r = Read<RenderCommandNameID>(record);
                TempRTPair* pair = FindTempRTPair(state, r.nameID);
                if (pair == nullptr)
                    break;
                if (RenderBufferManager* pool = GetRenderBufferManagerPtr();
                    pool != nullptr && pair->texture != nullptr)
                    pool->ReleaseTemporary(pair->texture);
                *pair = state.activeTemporaries->back();
                state.activeTemporaries->pop_back();
                break;
            }
            case RenderCommandType::kSetGlobalFloat:
            {
                const auto r = Read<RenderCommandSetGlobalFloat>(record);
                context.properties->SetFloat(r.nameID, r.value);
                break;
            }
            case RenderCommandType::kSetGlobalVector:
            {
                const auto r = Read<RenderCommandSetGlobalVector>(record);
                const uint32_t bits = uint32_t(r.nameID) & 0xC0000000u;
                const int32_t index = int32_t(uint32_t(r.nameID) - 0x40000000u);
                if (bits == 0x40000000u && index < kBuiltinVectorCount)
                {
                    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
                    std::memcpy(&builtins.vectors[index], r.value, sizeof(r.value));
                    builtins.dirty = 1;
                }
                else
                    context.properties->SetVector(r.nameID, r.value);
                break;
            }
            case RenderCommandType::kSetGlobalMatrix:
            {
                const auto r = Read<RenderCommandSetGlobalMatrix>(record);
                const uint32_t bits = uint32_t(r.nameID) & 0xC0000000u;
                const int32_t index = int32_t(uint32_t(r.nameID) - 0x80000000u);
                if (bits == 0x80000000u && index < kBuiltinMatrixCount)
                {
                    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
                    std::memcpy(&builtins.matrices[index], r.value, sizeof(r.value));
                    builtins.dirty = 1;
                }
                else
                    context.properties->SetMatrix(r.nameID, r.value);
                break;
            }
            case RenderCommandType::kSetGlobalTexture:
            {
                const auto r = Read<RenderCommandSetGlobalTexture>(record);
                Object* object = ListEntry(state.textures, r.textureIndex);
                if (r.identifierType != -1 &&
                    !GetAndCheckRT(state, r.identifierType, r.identifierNameID, "SetGlobalTexture", object))
                    break;
                context.properties->SetTextureObject(r.nameID, AsTexture(object));
                break;
            }
            case RenderCommandType::kSetGlobalBuffer:
            {
                const auto r = Read<RenderCommandSetGlobalBuffer>(record);
                context.properties->SetBuffer(r.nameID, intptr_t(r.buffer));
                break;
            }
            case RenderCommandType::kSetGlobalFloatArray:
            case RenderCommandType::kSetGlobalVectorArray:
            case RenderCommandType::kSetGlobalMatrixArray:
                SetGlobalArray(context, kind, record);
                break;
            case RenderCommandType::kSetShaderKeyword:
            {
                const auto r = Read<RenderCommandSetShaderKeyword>(record);
                if (r.keywordIndex < 0 || r.keywordIndex >= 256)
                    break;
                uint32_t& word = context.keywords->words[r.keywordIndex / 32];
                const uint32_t bit = 1u << (r.keywordIndex % 32);
                word = r.enable != 0 ? (word | bit) : (word & ~bit);
                break;
            }
            case RenderCommandType::kSetViewAndProjection:
            {
                const auto r = Read<RenderCommandSetViewAndProjection>(record);
                Matrix4x4f view;
                Matrix4x4f projection;
                std::memcpy(&view, r.view, sizeof(r.view));
                std::memcpy(&projection, r.projection, sizeof(r.projection));
                if (r.hasView != 0)
                {
                    device.SetViewMatrix(view);
                    if (r.hasProjection != 0)
                        device.SetProjectionMatrix(projection);
                    else
                        device.UpdateViewProjectionMatrix();
                }
                else if (r.hasProjection != 0)
                    device.SetProjectionMatrix(projection);
                break;
            }
            case RenderCommandType::kSetDepthBias:
            {
                const auto r = Read<RenderCommandSetDepthBias>(record);
                device.SetGlobalDepthBias(r.bias, r.slopeBias);
                break;
            }
            case RenderCommandType::kSetInvertedCulling:
                device.SetUserBackfaceMode(Read<RenderCommandSetInvertedCulling>(record).invert != 0);
                break;
            case RenderCommandType::kCopyTexture:
                CopyTextureCommand(state, Read<RenderCommandCopyTexture>(record));
                break;
            case RenderCommandType::kSetRandomWriteTarget:
            {
                const auto r = Read<RenderCommandSetRandomWriteTarget>(record);
                Object* object = ListEntry(state.targets, r.targetIndex);
                if (!GetAndCheckRT(state, r.identifierType, r.identifierNameID, "SetRWTexture target",
                                   object))
                    break;
                TextureID id = kNoTextureID;
                if (RenderTexture* texture = AsRenderTexture(object); texture != nullptr)
                {
                    if (texture->IsRandomWrite())
                    {
                        RenderTextureEnsureCreated(texture);
                        id = texture->GetTextureID();
                    }
                    else
                        LogOnce(kLogModeError, texture->GetInstanceID(),
                                "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget "
                                "because it "
                                "does not have random write enabled",
                                texture->GetName());
                }
                device.SetRandomWriteTargetTexture(r.slot, id);
                break;
            }
            case RenderCommandType::kResetRandomWriteTargets:
                device.ClearRandomWriteTargets();
                break;
            case RenderCommandType::kGenerateMips:
            {
                const auto r = Read<RenderCommandGenerateMips>(record);
                Object* object =
                    r.renderTextureInstanceID != 0 ? ResolveInstance(r.renderTextureInstanceID) : nullptr;
                if (RenderTexture* texture = AsRenderTexture(object); texture != nullptr)
                    texture->GenerateMips();
                break;
            }
            case RenderCommandType::kSetShadowSampling:
            {
                const auto r = Read<RenderCommandSetShadowSampling>(record);
                Object* object = ListEntry(state.targets, r.targetIndex);
                if (!GetAndCheckRT(state, r.identifierType, r.identifierNameID, "Shadowmap", object))
                    break;
                RenderTexture* texture = AsRenderTexture(object);
                if (texture == nullptr || texture->GetDescriptor().colorFormat != kRTFormatShadowmap)
                    break;
                texture->SetShadowSamplingMode(r.mode);
                if (run.shadowMap != texture)
                    run.shadowMapFilterMode = texture->GetSettings().m_FilterMode;
                if (r.mode == 1)
                    TextureSetFilterMode(*texture, kTexFilterPoint);
                run.shadowMap = texture;
                break;
            }
            case RenderCommandType::kSetComputeValueParam:
            {
                const auto r = Read<RenderCommandSetComputeValueParam>(record);
                if (ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID); shader != nullptr)
                    ComputeShaderSetValue(*shader, r.nameID, payload,
                                          record + sizeof(RenderCommandSetComputeValueParam), false);
                break;
            }
            case RenderCommandType::kDispatchCompute:
            {
                const auto r = Read<RenderCommandDispatchCompute>(record);
                ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID);
                // An indirect dispatch names its arguments by device handle, which this host cannot map back
                // to a buffer; only direct dispatches run.
                if (shader != nullptr && r.indirectBuffer == 0)
                    ComputeShaderDispatch(*shader, r.kernelIndex, r.threadGroupsX, r.threadGroupsY,
                                          r.threadGroupsZ, context.properties);
                break;
            }
            case RenderCommandType::kGPUFenceUpdate:
            case RenderCommandType::kGPUFenceWait:
                // Neither device of this host has a second queue to fence against.
                break;
            default:
                break;
        }
        if (executionQueue != kCommandBufferDefaultQueue && !IsComputeSuitable(kind))
            LogOnce(kLogModeError, 0,
                    "Command buffer %s contains at least one command (command type: %d) that is not suitable "
                    "to be "
                    "executed in async compute: (previous command: %d)",
                    buffer.GetName().c_str(), kind, previous);
        previous = kind;
    }

    if (keepDeviceState)
        return;
    if (run.shadowMap != nullptr)
    {
        run.shadowMap->SetShadowSamplingMode(0);
        TextureSetFilterMode(*run.shadowMap, run.shadowMapFilterMode);
    }
    if (run.targetsChanged)
        RenderTextureSetRenderTargets(saved.colorCount, saved.colors, saved.depth, saved.activeTexture, 0, -1,
                                      0, 0);
    context.executingCommandBuffer = saved.contextFlag;
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    if (run.scissorTouched)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetViewMatrix(saved.view);
    device.SetProjectionMatrix(saved.projection);
    device.SetWorldMatrix(saved.world);
}

void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, CommandBufferPassContext& context,
                          bool keepDeviceState, TempRTPairList* callerTemporaries, int32_t executionQueue,
                          RenderTexture* cameraTargetOverride)
{
    CommandBufferState* state = PrepareCommandBufferState(buffer, callerTemporaries, cameraTargetOverride);
    if (state == nullptr)
        return;
    ExecuteCommandStream(buffer, context, *state, keepDeviceState, executionQueue);
    DestroyCommandBufferState(state);
}

void ExecuteCommandBufferEvent(const CommandBufferEventList& list, int event, uint32_t passMask,
                               CommandBufferPassContext& context)
{
    if (event < 0 || event >= list.GetEventCount())
        return;
    const dynamic_array<RenderingCommandBuffer*>& buffers = list.GetBuffers(event);
    const dynamic_array<uint32_t>& masks = list.GetMasks(event);
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        if ((masks[i] & passMask) == 0)
            continue;
        // A buffer on another queue would be fenced against the graphics queue here; the devices of
        // this host run everything on one queue, so the fence update and wait are nothing.
        ExecuteCommandBuffer(*buffers[i], context, false, nullptr, buffers[i]->GetExecutionQueue(), nullptr);
    }
}
