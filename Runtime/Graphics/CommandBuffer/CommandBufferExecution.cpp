/*
 * Replays a recorded command buffer on the graphics device. ExecuteCommandBufferEvent selects an
 * event's buffers by mask and runs each through ExecuteCommandBuffer, which prepares a state,
 * executes the stream and destroys the state, in that order. Preparation turns the buffer's
 * instance IDs into object lists, and the records then name objects by index into those lists or
 * by an identifier that GetAndCheckRT resolves. Shader globals and keywords are written into the
 * caller's pass context, so later draws, and later buffers given the same context, see them.
 * Device state such as targets, matrices, depth bias and scissor is restored at the end unless the
 * caller keeps it.
 */
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderServices/InstancedDrawing.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureConvert.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
// The three hooks start as null and are tested before each use. Without a renderer resolver, every
// renderer draw ends up without a node and is skipped; without a frustum update, matrix changes
// reach the device alone.
CommandBufferBuiltinTextureSource s_BuiltinSource = nullptr;
CommandBufferRendererResolver s_RendererResolver = nullptr;
CommandBufferFrustumUpdate s_FrustumUpdate = nullptr;

// The first page of the mesh and renderer draws' node data.
constexpr size_t kDrawDataFirstPageBytes = 0x8000;
// Keyword bits of the instancing modes: bit 25 instancing through constant buffers, bit 26 procedural
// (indirect) instancing.
constexpr uint32_t kInstancingKeywordBit = 1u << 25;
// DrawKeywordScope applies both bits to word 0 of a keyword set, the word of keyword indices 0 to
// 31. They are therefore the same bits that a kSetShaderKeyword record with index 25 or 26 would
// change.
constexpr uint32_t kProceduralInstancingKeywordBit = 1u << 26;
// The scale class of a recorded draw matrix is found at this tolerance.
constexpr float kDrawScaleTolerance = 1e-5f;

// An object the buffer names: one in memory (made at run time or loaded already), else loaded.
Object* ResolveInstance(int32_t instanceID)
{
    // ID 0 stands for "no object" throughout the records, so it never reaches the lookup or the
    // loader.
    if (instanceID == 0)
        return nullptr;
    // The in-memory map is asked first, so the loader runs only for an ID that the map does not
    // hold.
    if (Object* object = InstanceIDMapFind(instanceID); object != nullptr)
        return object;
    return InstanceIDToObjectWithLoad(instanceID);
}

// The execution's messages that are logged once per distinct text.
void LogOnce(uint32_t mode, int32_t instanceID, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The message is formatted before it is compared, so the same format with another buffer name or
// pass index counts as a new text and is logged again. A command repeated every frame with equal
// arguments logs a single time.
void LogOnce(uint32_t mode, int32_t instanceID, const char* format, ...)
{
    // vsnprintf cuts the text at 1023 characters plus the terminator. Two long messages that
    // differ only after that point count as the same text.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogMessageOnce(core::string(text), mode, instanceID);
}

// Gives the registered text of a property name for use in messages. An ID without a name yields an
// empty string instead of null, because the result goes straight into a %s argument.
const char* PropertyNameText(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    const char* text = FastPropertyNameGetName(name);
    return text != nullptr ? text : "";
}

// Tells whether a command kind may appear in a buffer that runs on a queue other than the default
// one. ExecuteCommandStream uses the answer only to log an error. Draws, clears, blits and target
// changes fall to the default branch and answer false, so a new command kind counts as unsuitable
// until it is listed here.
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

// Bounds-checked access to the state's object lists. Recorded indices use a negative value for
// "not in the list", and both that and an index past the end give null, which callers take as the
// cue to resolve the identifier instead.
Object* ListEntry(const dynamic_array<Object*>& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

// Checked cast that gives null for a null object and for an object of another type. A null render
// texture is meaningful to the callers: SetRenderTargetMulti, for example, binds the back buffer
// surface for it.
RenderTexture* AsRenderTexture(Object* object)
{
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

// Checked cast like AsRenderTexture, but for any texture. Render textures pass it too, since
// PluginCustomBlitCommand and CopyTextureCommand both narrow such a texture further to a render
// texture.
Texture* AsTexture(Object* object)
{
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

// Copies a record out of the byte stream. The copy avoids reading the bytes through a pointer to a
// type they were not created as, and it sets no alignment demand on the stream. Record must be
// trivially copyable and must match the layout that was recorded for the command kind.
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
    // Each field is filled from the device before the first command runs. The defaults only matter
    // for colour slots beyond colorCount, which stay null.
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
    // Kept beside the raw surfaces because RenderTextureSetRenderTargets takes both: the surfaces
    // to bind and the render texture that counts as active.
    RenderTexture* activeTexture = nullptr;
    uint8_t contextFlag = 0;
};

// Notes what the stream has touched, so that the end of ExecuteCommandStream restores targets,
// scissor and shadow map sampling only where a command may have changed them. Matrices and depth
// bias have no flag here and are put back each time.
struct StreamRun
{
    bool targetsChanged = false;
    bool scissorTouched = false;
    // The shadow map last given a sampling mode, with the filter mode it had before.
    RenderTexture* shadowMap = nullptr;
    // Valid only while shadowMap is set. It is taken when the recorded shadow map changes, before
    // the point filter is applied, so it holds the filter to go back to.
    int32_t shadowMapFilterMode = 0;
};

// Binds up to kCommandBufferMaxColorTargets colour targets and one depth target. Everything is
// resolved first and bound in one call at the end, so a record with an unknown target leaves the
// current targets as they were and answers false.
bool SetRenderTargetMulti(CommandBufferState& state, const RenderCommandSetRenderTargetMulti& record)
{
    GfxDevice& device = GetGfxDevice();
    // The count comes from the record and bounds the loop over fixed-size arrays, so it is checked
    // before anything is indexed by it.
    const int count = record.colorCount;
    if (count < 0 || count > kCommandBufferMaxColorTargets)
        return false;
    RenderSurfaceBase* colors[kCommandBufferMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        // GetAndCheckRT leaves the list entry in place when the record has a plain object (name ID
        // -1), and replaces it for built-in and temporary targets.
        Object* object = ListEntry(state.targets, record.colorTargetIndices[i]);
        if (!GetAndCheckRT(state, record.colorTypes[i], record.colorNameIDs[i],
                           "SetRenderTarget color buffer", object))
        {
            // The loop goes on after a missing target so that each one is reported in the same
            // run. The binding is given up only once the depth target has been checked as well.
            ok = false;
            continue;
        }
        // The surfaces exist only after the texture has been created on the device, so creation
        // has to come before GetColorSurface. A null texture stays null here and selects the back
        // buffer below.
        RenderTexture* texture = RenderTextureEnsureCreated(AsRenderTexture(object));
        if (i == 0)
            first = texture;
        colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    }
    // Depth follows the same rule as colour: a null object with a successful check means the back
    // buffer's depth surface.
    Object* depthObject = ListEntry(state.targets, record.depthTargetIndex);
    if (!GetAndCheckRT(state, record.depthType, record.depthNameID, "SetRenderTarget depth buffer",
                       depthObject))
        ok = false;
    if (!ok)
        return false;
    RenderTexture* depthTexture = RenderTextureEnsureCreated(AsRenderTexture(depthObject));
    RenderSurfaceBase* depth =
        depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // The texture of slot 0 is passed as the active one. With a count of 0 it is null, while the
    // depth surface is still bound.
    RenderTextureSetRenderTargets(count, colors, depth, first, record.mipLevel, record.cubeFace,
                                  record.depthSlice, 0);
    return true;
}

// Sets a float, vector or matrix array as a shader global. The record is a fixed header followed
// directly by the values, and header.count tells the sheet how many there are. Any kind other than
// float or vector array is read as matrices, so the caller must pass only the three array kinds.
void SetGlobalArray(CommandBufferPassContext& context, int32_t kind, const unsigned char* record)
{
    const auto header = Read<RenderCommandSetGlobalArray>(record);
    const unsigned char* values = record + sizeof(RenderCommandSetGlobalArray);
    const ShaderPropertyKind propertyKind =
        RenderCommandType(kind) == RenderCommandType::kSetGlobalFloatArray    ? ShaderPropertyKind::Float
        : RenderCommandType(kind) == RenderCommandType::kSetGlobalVectorArray ? ShaderPropertyKind::Vector
                                                                              : ShaderPropertyKind::Matrix;
    // The pointer leads into the command stream itself; nothing is copied on this side before the
    // sheet takes the values.
    context.properties->SetArray(header.nameID, propertyKind, values, header.count);
}

// Draws a source texture into a destination target, with a material when the record names one. A
// destination that cannot be resolved ends the command; a missing source is reported, and the blit
// still runs with a null source and without the bind-source flag.
void Blit(CommandBufferState& state, const RenderCommandBlit& record)
{
    // The source comes from the texture list and the destination from the target list, since a
    // source may be any texture while the destination has to be a render texture.
    Object* sourceObject = ListEntry(state.textures, record.sourceIndex);
    if (sourceObject == nullptr && record.sourceType != kBuiltinRTCurrentActive)
        GetAndCheckRT(state, record.sourceType, record.sourceNameID, "Blit source", sourceObject);
    // The currently active target as a source is read here, while the blit has not yet switched
    // targets. Afterwards the active texture could already be the destination.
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
    // Taken from the buffer's ID list and not from state.materials: that list holds only materials
    // already in memory at preparation, whereas ResolveInstance may also load one. An index
    // outside the list gives 0 and so no material.
    const int32_t materialID =
        record.materialIndex >= 0 && size_t(record.materialIndex) < state.buffer->GetMaterials().size()
            ? state.buffer->GetMaterials()[size_t(record.materialIndex)]
            : 0;
    Object* materialObject = materialID != 0 ? ResolveInstance(materialID) : nullptr;
    Material* material = materialObject != nullptr && materialObject->Is<Material>()
                             ? static_cast<Material*>(materialObject)
                             : nullptr;
    GfxDevice& device = GetGfxDevice();
    // When the destination is whatever is active now, the set-destination flag is left out, so the
    // blit draws into the targets as they are bound, including a mip level or slice chosen by an
    // earlier command.
    const bool intoCurrent = record.destinationType == kBuiltinRTCurrentActive;
    uint32_t flags = intoCurrent ? 0u : kBlitFlagSetDestination;
    // A found source is always bound: a material's property sheet holds "_MainTex" only once it was
    // set or declared in the shader's property block, and effect materials read it as a program
    // uniform alone, so asking the sheet would draw them without their source.
    if (source != nullptr)
        flags |= kBlitFlagBindSource;
    // The stereo array mode: both eyes of a single-pass target in one blit, slice by slice.
    const auto stereoArray = [](Object* object)
    {
        const RenderTexture* target = AsRenderTexture(object);
        return target != nullptr && target->GetDimension() == kTexDim2DArray && target->GetVRUsage() == 2;
    };
    // Drawing into the current target asks the device for its stereo mode. Otherwise both ends
    // must be 2D arrays with VR usage 2, as a slice-by-slice copy needs matching slices on each
    // side: an array source with a plain 2D destination takes the ordinary path.
    const bool arrayMode = intoCurrent ? device.GetSinglePassStereoMode() != 0
                                       : stereoArray(sourceObject) && stereoArray(destinationObject);
    // The recorded scale and offset apply only to a blit without material. With a material they
    // are fixed at (1, 1) and (0, 0), and the recorded pass index is used in place of
    // kBlitAllPasses.
    if (material != nullptr)
        GraphicsBlitWithFlags(source, destination, flags, arrayMode, material, record.shaderPass,
                              Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    else
        GraphicsBlitWithFlags(source, destination, flags, arrayMode, nullptr, kBlitAllPasses,
                              Vector2f(record.scale[0], record.scale[1]),
                              Vector2f(record.offset[0], record.offset[1]));
}
// Resolves a compute shader when the command runs, not at preparation. ID 0, an object that cannot
// be found and one of another type all give null, which each caller takes as "skip the command".
ComputeShader* ComputeShaderByID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? ResolveInstance(instanceID) : nullptr;
    return object != nullptr && object->Is<ComputeShader>() ? static_cast<ComputeShader*>(object) : nullptr;
}

// A plug-in callback of a buffer, bracketed as plug-in rendering; without a callback the event goes
// to every plug-in through the device's dispatch.
void RunPluginCallback(GfxDevice& device, RenderCommandPluginCallback callback, int32_t eventID, void* data)
{
    // The event ID alone tells the plug-ins what to do in this case, so data is not passed on.
    if (callback == nullptr)
    {
        device.InsertPluginEvent(nullptr, eventID);
        return;
    }
    // The two bracket calls must stay paired around the callback, as the plug-in may issue device
    // calls of its own between them.
    device.BeforePluginRender();
    device.InsertCallbackWithData(callback, eventID, data, 0);
    device.AfterPluginRender();
}

// Binds a texture to a compute kernel's parameter. An object given by instance ID wins; otherwise
// the identifier is resolved, and its render texture is created on the device, because the texture
// ID read below must name an existing texture.
void SetComputeTextureCommand(CommandBufferState& state, const RenderCommandSetComputeTextureParam& r)
{
    ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID);
    if (shader == nullptr)
        return;
    Object* object = r.textureInstanceID != 0 ? ResolveInstance(r.textureInstanceID) : nullptr;
    if (object == nullptr)
    {
        GetAndCheckRT(state, r.identifierType, r.identifierNameID, "SetComputeTextureParam", object);
        if (RenderTexture* target = AsRenderTexture(object); target != nullptr)
            RenderTextureEnsureCreated(target);
    }
    TextureID id = kNoTextureID;
    int32_t dimension = kTexDim2D;
    // Handed on to ComputeShaderSetTexture so that it can tell a texture unfit for writing. It is
    // true for everything except a render texture with random write enabled.
    bool lacksRandomWrite = false;
    if (Texture* texture = AsTexture(object); texture != nullptr)
    {
        id = texture->GetTextureID();
        dimension = texture->GetDimension();
        RenderTexture* target = AsRenderTexture(object);
        lacksRandomWrite = target == nullptr || !target->IsRandomWrite();
    }
    else
    {
        // No texture found: the built-in default 2D texture is bound instead, so the kernel does
        // not keep what an earlier command bound. If that default does not exist either, the ID is
        // 0 or kNoTextureID and the test below decides whether anything is set.
        id = GetDefaultTextureIDForDimension(kTexDim2D);
        lacksRandomWrite = true;
    }
    if (id == kNoTextureID)
        return;
    ComputeShaderSetTexture(*shader, r.kernelIndex, r.nameID, id, dimension, false, lacksRandomWrite);
}

// Resolves an identifier given as (type, name ID, instance ID) without a pre-resolved object.
Object* ResolveIdentifier(CommandBufferState& state, int32_t type, int32_t nameID, int32_t instanceID,
                          const char* what)
{
    // An instance ID takes precedence and bypasses the identifier. If it no longer resolves, the
    // result is null without a message from GetAndCheckRT.
    if (instanceID != 0)
        return ResolveInstance(instanceID);
    Object* object = nullptr;
    GetAndCheckRT(state, type, nameID, what, object);
    return object;
}

// Hands a source and destination pair to a plug-in callback. The resolving runs before the test
// for the callback, so missing textures are reported even when there is nothing to call.
void PluginCustomBlitCommand(CommandBufferState& state, GfxDevice& device,
                             const RenderCommandPluginCustomBlit& r)
{
    Texture* source = AsTexture(ResolveIdentifier(state, r.sourceType, r.sourceNameID, r.sourceInstanceID,
                                                  "Plugin Custom Blit Source"));
    RenderTexture* destination =
        AsRenderTexture(ResolveIdentifier(state, r.destinationType, r.destinationNameID,
                                          r.destinationInstanceID, "Plugin Custom Blit Destination"));
    if (r.callback == nullptr)
        return;
    // Both textures are created before their ID and surface are read for the parameters. The
    // destination needs no null test, as RenderTextureEnsureCreated is given possibly null
    // textures throughout this unit and answers null for them.
    if (RenderTexture* sourceTarget = AsRenderTexture(source); sourceTarget != nullptr)
        RenderTextureEnsureCreated(sourceTarget);
    RenderTextureEnsureCreated(destination);
    CommandBufferCustomBlitParams params;
    params.sourceTexture = source != nullptr ? uint32_t(source->GetTextureID()) : 0u;
    params.destination = destination != nullptr ? destination->GetColorSurface() : nullptr;
    params.command = r.command;
    params.commandParam = r.commandParam;
    params.commandFlags = r.commandFlags;
    // The command number serves twice: as the event ID of the callback and as params.command.
    RunPluginCallback(device, r.callback, int32_t(r.command), &params);
}

// Copies between textures at one of four levels of detail. Both ends come from the texture list,
// and the identifier is resolved only when the list has no object there, so a recorded object
// cannot be replaced by a built-in or temporary one.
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
    // Only the destination is created on demand, since it may be a render texture that nothing has
    // drawn to yet.
    if (RenderTexture* target = AsRenderTexture(destinationObject); target != nullptr)
        RenderTextureEnsureCreated(target);
    // The mode decides which fields of the record are read: kWhole uses none of the element, mip
    // or rectangle fields, kElement only the elements, and kRegion all of them. The region's size
    // is given once, on the source side.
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

// Transform-type bits of a draw matrix from its axes' lengths: bit 0 uniform scale, bit 1
// non-uniform, bit 2 mirrored (negative determinant, which also counts as non-uniform).
uint32_t DrawMatrixTransformType(const Matrix4x4f& m)
{
    const Vector3f x = m.GetAxisX();
    const Vector3f y = m.GetAxisY();
    const Vector3f z = m.GetAxisZ();
    // The scalar triple product of the axes is the determinant of the upper 3x3 part. Its sign is
    // the only sign of mirroring, because the lengths computed below are never negative.
    const float determinant = Dot(x, Cross(y, z));
    const float sx = Magnitude(x), sy = Magnitude(y), sz = Magnitude(z);
    const float t = kDrawScaleTolerance;
    // Tested first, since a mirrored matrix can have three equal lengths. Scale (-1, 1, 1) has
    // determinant -1 and gives the odd-negative bit plus 2, while (-1, -1, 1) has determinant 1,
    // is a mere rotation and gives 0.
    if (determinant < 0.0f)
        return kTransformOddNegativeScale | 2u;
    // Scale (1, 2, 1) differs by 1 between axes and gives 2. All three pairs are compared, because
    // two differences within the tolerance can add up to a third one beyond it.
    if (std::fabs(sx - sy) > t || std::fabs(sy - sz) > t || std::fabs(sz - sx) > t)
        return 2u;
    // The three lengths agree within the tolerance by now, so one of them speaks for all: scale
    // (2, 2, 2) gives 1, and an unscaled or only rotated matrix gives 0.
    if (std::fabs(sx - 1.0f) > t)
        return 1u;
    return 0u;
}

// The passes a draw command runs: every pass of the active sub-shader for -1, else the one named.
struct DrawPasses
{
    // The range is half open, first to end - 1. subShader may be null only together with an empty
    // range, which keeps the loops over passes from reaching it.
    Shader* shader = nullptr;
    SharedMaterialData* data = nullptr;
    ShaderScript::SubShader* subShader = nullptr;
    int first = 0;
    int end = 0;
};

// Gives the sub-shader chosen for this device, or null when there is no shader, no compiled form
// or no valid choice. The index is checked against the list, as a negative value means that none
// was chosen.
ShaderScript::SubShader* ActiveSubShader(Shader* shader)
{
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return nullptr;
    return form->subShaders[size_t(form->activeSubShader)];
}

// False (nothing to draw) for a material without data or a pass index outside the sub-shader's
// passes, which is reported as an error ending with `command`, the text naming the command
// ("in DrawMesh").
bool FindDrawPasses(const CommandBufferState& state, int32_t materialIndex, int32_t shaderPass,
                    const char* command, DrawPasses& out)
{
    // An index outside the list ends quietly here, as does a material without data below. Only a
    // wrong pass number is logged.
    if (materialIndex < 0 || size_t(materialIndex) >= state.materialData.size())
        return false;
    out.data = state.materialData[size_t(materialIndex)];
    out.shader = state.shaders[size_t(materialIndex)];
    if (out.data == nullptr)
        return false;
    out.subShader = ActiveSubShader(out.shader);
    const int count = out.subShader != nullptr ? int(out.subShader->passes.size()) : 0;
    // A shader without an active sub-shader has count 0. For -1 this is still a success with the
    // empty range 0 to 0, so the command runs its set-up and draws nothing; a named pass would be
    // reported as invalid instead.
    if (shaderPass == -1)
    {
        out.first = 0;
        out.end = count;
        return true;
    }
    // With three passes, 2 is the last valid number and gives the range 2 to 3, while 3 is
    // rejected. The text is the same for each repeat, so a buffer run every frame does not flood
    // the log.
    if (shaderPass < 0 || shaderPass >= count)
    {
        LogOnce(kLogModeError, 0, "RenderingCommandBuffer: invalid pass index %i %s", int(shaderPass),
                command);
        return false;
    }
    // One pass is expressed as a range of length one, so the draw commands use the same loop for
    // one pass and for all.
    out.first = shaderPass;
    out.end = shaderPass + 1;
    return true;
}

// The material's keywords OR-ed into the context's for one command (with the instancing bits the
// command adds); the context's own set comes back at the end.
class DrawKeywordScope
{
public:
    // The saved copy is taken in the initialiser list, before the body changes the set. The object
    // must outlive the pass loop of its command: PrepareDrawPass picks the shader variants from
    // the context's keywords, which hold the material's only while the scope is alive.
    DrawKeywordScope(ShaderKeywordSet& keywords, const ShaderKeywordSet& material, uint32_t setBits0,
                     uint32_t clearBits0)
        : m_Keywords(keywords), m_Saved(keywords)
    {
        for (size_t i = 0; i < sizeof(keywords.words) / sizeof(keywords.words[0]); ++i)
            keywords.words[i] |= material.words[i];
        // Setting comes before clearing, so a bit in both masks ends up off.
        // DrawMeshInstancedCommand relies on the clearing to drop the procedural bit even if the
        // material or the context has it set.
        keywords.words[0] = (keywords.words[0] | setBits0) & ~clearBits0;
    }
    // Writes back the whole set, not just the added bits. A keyword that was already on in the
    // context before the draw therefore stays on, which removing the material's bits again would
    // not ensure.
    ~DrawKeywordScope() { m_Keywords = m_Saved; }
    // A copy would write the saved set back a second time, at a moment of its own, so copying is
    // ruled out.
    DrawKeywordScope(const DrawKeywordScope&) = delete;
    DrawKeywordScope& operator=(const DrawKeywordScope&) = delete;

private:
    // A reference to the context's own set, which has to live longer than the scope.
    ShaderKeywordSet& m_Keywords;
    ShaderKeywordSet m_Saved;
};

// Sets pass i up; answers the vertex program's input channels (-1 when it reads none known), or false
// when the sub-shader has no pass there or the pass draws nothing (a grab pass grabs and binds no
// programs: drawing after it would draw with whatever the device had bound before).
bool PrepareDrawPass(GfxDevice& device, const DrawPasses& passes, int i, CommandBufferPassContext& context,
                     int32_t& channels, ShaderScript::SubProgram** stages = nullptr)
{
    ShaderScript::Pass* pass = passes.subShader->passes[size_t(i)];
    if (pass == nullptr)
        return false;
    // Lets a grab pass inside the sub-shader do its work: it gets the context's grab map and
    // camera, and the sheet of globals.
    CommandBufferGrab grab;
    grab.map = context.grabs;
    grab.camera = context.grabCamera;
    grab.sheet = context.properties;
    // The material's values and the keyword set select and fill the programs. stages, when given,
    // receives the chosen sub-programs; DrawMeshInstancedCommand needs them to build its layout.
    channels =
        PassApply(device, *pass, passes.data->stateValuesHash, passes.shader, *context.keywords,
                  passes.data->properties, stages, nullptr, PassStencilSetting::kStateAndReference, &grab);
    // The pass has been applied even when the answer is false, so a grab pass still grabs. The
    // answer only tells the caller whether to draw afterwards.
    return pass->kind == ShaderScript::PassKind::kNormal;
}

// Gives the property sheet recorded with a draw. -1 means that the draw has none, and an index out
// of range is treated the same way.
const ShaderPropertySheet* SheetAt(const RenderingCommandBuffer& buffer, int32_t index)
{
    const dynamic_array<ShaderPropertySheet*>& sheets = buffer.GetPropertySheets();
    return index >= 0 && size_t(index) < sheets.size() ? sheets[size_t(index)] : nullptr;
}

// Gives the mesh that PrepareDraws kept for a draw record. Null covers an index out of range, a
// draw refused at preparation (node index still -1), a renderer's draw, which has a node but no
// mesh, and the out-of-memory case, where both lists are empty.
Mesh* DrawMeshAt(const CommandBufferState& state, int32_t drawIndex)
{
    if (drawIndex < 0 || size_t(drawIndex) >= state.nodeIndices.size() ||
        state.nodeIndices[size_t(drawIndex)] < 0)
        return nullptr;
    return state.drawMeshes[size_t(drawIndex)];
}

// A pass that reports no known inputs (-1) gets every channel the mesh has; otherwise only the
// channels it reads are asked for.
uint32_t PassChannels(int32_t channels, Mesh& mesh)
{
    return channels >= 0 ? uint32_t(channels) : mesh.GetSharedData().vertexData.GetChannelMask();
}

// Draws a renderer from the node that PrepareDraws built for it. The chain is draw index, node
// index, node, and a break at any link means that the renderer could not be prepared, so the
// command does nothing.
void DrawRendererCommand(CommandBufferState& state, CommandBufferPassContext& context,
                         const RenderCommandDrawRenderer& r)
{
    if (r.drawIndex < 0 || size_t(r.drawIndex) >= state.nodeIndices.size() || state.nodes == nullptr)
        return;
    const int32_t nodeIndex = state.nodeIndices[size_t(r.drawIndex)];
    if (nodeIndex < 0 || size_t(nodeIndex) >= state.nodes->GetNodeCount())
        return;
    const RenderNode& node = state.nodes->GetNode(size_t(nodeIndex));
    DrawPasses passes;
    if (!FindDrawPasses(state, r.materialIndex, r.shaderPass, "in DrawRenderer", passes))
        return;
    GfxDevice& device = GetGfxDevice();
    // The world matrix and its type are set once, before the passes, as they are the same for each
    // of them. The node already knows its type, so it need not be worked out as in
    // DrawMeshCommand.
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    const int32_t count = node.staticBatchSubMeshCount;
    const int32_t requested = r.subMeshIndex;
    // For a statically batched renderer the request is clamped to its own sub-meshes and then
    // shifted to its place in the combined mesh. With 2 sub-meshes starting at 4, a request for 1
    // draws 5, and a request for 3 is cut to 1 and draws 5 as well. A count of 0 means that there
    // is no such limit.
    const int32_t subMesh =
        (requested < count || count == 0 ? requested : count - 1) + int32_t(node.staticBatchFirstSubMesh);
    DrawKeywordScope keywords(*context.keywords, passes.data->keywords, 0, 0);
    for (int i = passes.first; i < passes.end; ++i)
    {
        int32_t channels = -1;
        if (PrepareDrawPass(device, passes, i, context, channels) && node.draw != nullptr)
            node.draw(device, node, subMesh, 0);
    }
}

// Draws one sub-mesh of a mesh with a recorded matrix. The mesh was uploaded by PrepareDraws
// before the stream began, so no upload happens between commands.
void DrawMeshCommand(CommandBufferState& state, CommandBufferPassContext& context,
                     const RenderCommandDrawMesh& r)
{
    Mesh* mesh = DrawMeshAt(state, r.drawIndex);
    if (mesh == nullptr)
        return;
    DrawPasses passes;
    if (!FindDrawPasses(state, r.materialIndex, r.shaderPass, "in DrawMesh", passes))
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, r.matrix, sizeof(r.matrix));
    // The record stores only the matrix, so its transform type is worked out here at each
    // execution.
    device.SetWorldMatrixAndType(matrix, DrawMatrixTransformType(matrix));
    const ShaderPropertySheet* sheet = r.sheetIndex != -1 ? SheetAt(*state.buffer, r.sheetIndex) : nullptr;
    DrawKeywordScope keywords(*context.keywords, passes.data->keywords, 0, 0);
    for (int i = passes.first; i < passes.end; ++i)
    {
        int32_t channels = -1;
        if (!PrepareDrawPass(device, passes, i, context, channels))
            continue;
        // Applied after PrepareDrawPass and again for each pass, because applying a pass brings in
        // the material's values; the draw's own sheet has to come after them to have its say.
        if (sheet != nullptr)
            device.ApplyShaderPropertiesCopied(*sheet);
        DrawMeshSubMesh(device, *mesh, r.subMeshIndex, PassChannels(channels, *mesh), false);
    }
}

// Shared by the direct and the indirect draw without mesh. The record type picks the device call
// at compile time, and `arguments` matters to the indirect form only.
template <class Record>
void DrawProceduralCommand(CommandBufferState& state, CommandBufferPassContext& context, const Record& r,
                           const char* command, ComputeBuffer* arguments)
{
    DrawPasses passes;
    if (!FindDrawPasses(state, r.materialIndex, r.shaderPass, command, passes))
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, r.matrix, sizeof(r.matrix));
    // The type is fixed at 1 (uniform scale) and not derived from the matrix, since there are no
    // mesh normals here for it to serve.
    device.SetWorldMatrixAndType(matrix, 1u);
    const ShaderPropertySheet* sheet = r.sheetIndex != -1 ? SheetAt(*state.buffer, r.sheetIndex) : nullptr;
    DrawKeywordScope keywords(*context.keywords, passes.data->keywords, 0, 0);
    for (int i = passes.first; i < passes.end; ++i)
    {
        int32_t channels = -1;
        if (!PrepareDrawPass(device, passes, i, context, channels))
            continue;
        if (sheet != nullptr)
            device.ApplyShaderPropertiesCopied(*sheet);
        // The branch not taken is dropped for each record type, so a record needs only the fields
        // of its own call. An indirect draw whose argument buffer was not found still applies its
        // passes, but issues no draw.
        if constexpr (std::is_same_v<Record, RenderCommandDrawProcedural>)
            device.DrawNullGeometry(r.topology, r.vertexCount, r.instanceCount);
        else if (arguments != nullptr)
            device.DrawNullGeometryIndirect(r.topology, arguments->bufferID, uint32_t(r.argsOffset));
    }
}

// Draws many copies of a sub-mesh, with the per-instance values coming from the recorded sheet.
// Material checks were done in PrepareDraws, which leaves no mesh for a material without
// instancing, so such a draw ends at the first test.
void DrawMeshInstancedCommand(CommandBufferState& state, CommandBufferPassContext& context,
                              const RenderCommandDrawMeshInstanced& r)
{
    Mesh* mesh = DrawMeshAt(state, r.drawIndex);
    if (mesh == nullptr)
        return;
    DrawPasses passes;
    if (!FindDrawPasses(state, r.materialIndex, r.shaderPass, "in DrawMeshInstanced", passes))
        return;
    GfxDevice& device = GetGfxDevice();
    // Recording always gives a sheet; one that is missing all the same is read as empty.
    const ShaderPropertySheet* sheet = SheetAt(*state.buffer, r.sheetIndex);
    // Turns on the constant-buffer form of instancing and turns off the procedural one, so that
    // PrepareDrawPass chooses variants whose parameters the layout below can be built from.
    DrawKeywordScope keywords(*context.keywords, passes.data->keywords, kInstancingKeywordBit,
                              kProceduralInstancingKeywordBit);
    const uint32_t subMeshCount = MeshGetSubMeshCount(*mesh);
    if (subMeshCount == 0)
        return;
    // The index is clamped instead of refused. With 3 sub-meshes, -1 draws 0 and 7 draws 2; the
    // test for an empty mesh above keeps subMeshCount - 1 from wrapping around.
    const uint32_t subMesh = r.subMeshIndex < 0                        ? 0u
                             : uint32_t(r.subMeshIndex) < subMeshCount ? uint32_t(r.subMeshIndex)
                                                                       : subMeshCount - 1;
    for (int i = passes.first; i < passes.end; ++i)
    {
        int32_t channels = -1;
        // Cleared anew for each pass, so that a stage the pass lacks reads as null and not as the
        // previous pass's program.
        ShaderScript::SubProgram* stages[kPassProgramSlotCount] = {};
        if (!PrepareDrawPass(device, passes, i, context, channels, stages))
            continue;
        MeshBuffers buffers;
        if (!MeshGetMeshBuffers(*mesh, buffers, PassChannels(channels, *mesh), nullptr,
                                MeshBuffersMode::kFull) ||
            buffers.indexBuffer == nullptr)
            continue;
        // The batch: the sheet's per-instance rows packed by the layout of the pass's chosen
        // programs. A pass without instancing buffers, or a sheet without instance matrices (an
        // empty one), draws nothing.
        const GpuParameterLayout* layouts[kInstancingPassStageCount] = {};
        // Bounded by both counts, as one sizes the layouts array and the other the stages array. A
        // stage without a program contributes no parameters.
        for (int stage = 0; stage < kInstancingPassStageCount && stage < kPassProgramSlotCount; ++stage)
            layouts[stage] = stages[stage] != nullptr ? &stages[stage]->parameters : nullptr;
        InstancingLayout layout;
        BuildInstancingLayoutForPass(layout, layouts);
        if (!layout.IsInstanced())
            continue;
        // Points at the material's own properties, which the layout can use beside the
        // per-instance rows. They stay alive through the reference that the prepared state holds
        // on the material data.
        layout.sharedProperties = &passes.data->properties;
        InstancedDrawBuffers draw;
        draw.indexBuffer = buffers.indexBuffer;
        draw.streams = buffers.streams;
        draw.streamCount = buffers.streamCount;
        draw.declaration = buffers.vertexDeclaration;
        draw.range = MeshDrawRangeForDevice(MeshGetSubMeshDrawRange(*mesh, subMesh, 0));
        DrawInstancedApi(device, layout, sheet, nullptr, nullptr, nullptr, -1, draw);
    }
}

// Draws a mesh whose instance count and ranges are read from a compute buffer on the device.
// Unlike DrawMeshInstancedCommand it builds no instance layout: the shader fetches per-instance
// data itself, so the sheet is applied as ordinary properties.
void DrawMeshInstancedIndirectCommand(CommandBufferState& state, CommandBufferPassContext& context,
                                      const RenderCommandDrawMeshInstancedIndirect& r)
{
    Mesh* mesh = DrawMeshAt(state, r.drawIndex);
    if (mesh == nullptr)
        return;
    DrawPasses passes;
    if (!FindDrawPasses(state, r.materialIndex, r.shaderPass, "in DrawMeshInstancedIndirect", passes))
        return;
    // Looked up when the command runs. If the buffer is gone, the passes are still applied and
    // only the draw is skipped.
    ComputeBuffer* arguments = FindComputeBufferByHandle(r.argsBuffer);
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* sheet = r.sheetIndex != -1 ? SheetAt(*state.buffer, r.sheetIndex) : nullptr;
    // Sets the procedural bit and clears nothing, so an instancing bit that the material or the
    // context brings along stays on.
    DrawKeywordScope keywords(*context.keywords, passes.data->keywords, kProceduralInstancingKeywordBit, 0);
    const uint32_t count = MeshGetSubMeshCount(*mesh);
    if (count == 0)
        return;
    // Same clamping as in DrawMeshInstancedCommand: below 0 gives the first sub-mesh, past the end
    // the last one.
    const uint32_t subMesh =
        r.subMeshIndex < 0 ? 0u : (uint32_t(r.subMeshIndex) < count ? uint32_t(r.subMeshIndex) : count - 1);
    for (int i = passes.first; i < passes.end; ++i)
    {
        int32_t channels = -1;
        if (!PrepareDrawPass(device, passes, i, context, channels))
            continue;
        MeshBuffers buffers;
        if (!MeshGetMeshBuffers(*mesh, buffers, PassChannels(channels, *mesh), nullptr,
                                MeshBuffersMode::kFull) ||
            buffers.indexBuffer == nullptr)
            continue;
        if (sheet != nullptr)
            device.ApplyShaderPropertiesCopied(*sheet);
        if (arguments == nullptr)
            continue;
        // Only the topology is taken from this range, because the index counts and offsets come
        // from the argument buffer.
        const MeshDrawRange range = MeshGetSubMeshDrawRange(*mesh, subMesh, 0);
        device.DrawBuffersIndirect(buffers.indexBuffer, buffers.streams, buffers.streamCount,
                                   int(MeshDrawRangeForDevice(range).topology), arguments->bufferID,
                                   uint32_t(r.argsOffset), buffers.vertexDeclaration);
    }
}

// Builds the draw records' nodes: a renderer's own node, or the mesh kept (uploaded) for a mesh draw.
void PrepareDraws(CommandBufferState& state)
{
    // The two result lists run parallel to the draw records: entry j belongs to record j, and -1
    // in nodeIndices means "do not draw". Each `continue` below therefore just leaves that default
    // in place.
    const dynamic_array<RenderCommandDrawRecord>& draws = state.buffer->GetDrawRecords();
    if (!state.nodeIndices.resize(draws.size(), -1) || !state.drawMeshes.resize(draws.size(), nullptr))
    {
        // Out of memory: the buffer draws nothing (every draw index then maps to no draw).
        state.nodeIndices.clear();
        state.drawMeshes.clear();
        return;
    }
    if (draws.empty())
        return;
    PagedBuffer pages;
    bool pagesOpen = false;
    bool nodesUnavailable = false;
    for (size_t j = 0; j < draws.size(); ++j)
    {
        const RenderCommandDrawRecord& draw = draws[j];
        // Reads state.materials, so the materials must have been resolved before. A draw without a
        // material in memory is not prepared at all.
        Material* material = draw.materialIndex >= 0 && size_t(draw.materialIndex) < state.materials.size()
                                 ? state.materials[size_t(draw.materialIndex)]
                                 : nullptr;
        if (material == nullptr)
            continue;
        if (draw.rendererInstanceID != 0)
        {
            // The resolver turns an object into its renderer part. Once the node queue could not
            // be allocated, the remaining renderer draws are passed over, while mesh draws further
            // on are still prepared.
            BaseRenderer* renderer = s_RendererResolver != nullptr
                                         ? s_RendererResolver(ResolveInstance(draw.rendererInstanceID))
                                         : nullptr;
            if (renderer == nullptr || nodesUnavailable)
                continue;
            if (state.nodes == nullptr)
            {
                state.nodes = NEW_WITH_LABEL(RenderNodeQueue, kMemRenderer)(kMemRenderer);
                // One node slot per draw record, because a renderer is given its record number j
                // as its node index. Slots of mesh draws stay unused.
                if (state.nodes != nullptr && !state.nodes->m_Nodes.resize(draws.size()))
                {
                    DeleteWithLabel(state.nodes, kMemRenderer);
                    state.nodes = nullptr;
                }
                // Out of memory: no renderer draw of this buffer gets a node.
                nodesUnavailable = state.nodes == nullptr;
                if (nodesUnavailable)
                    continue;
            }
            if (!pagesOpen)
            {
                // All renderers share one paged buffer for their node data, opened at the first
                // renderer that needs it. Its memory comes from the queue's own allocator, so the
                // queue must exist first.
                pages.m_Allocator = &state.nodes->m_PageAllocator;
                pagesOpen = PagedBufferInit(pages, kDrawDataFirstPageBytes);
                if (!pagesOpen)
                    continue;
            }
            RenderNodeSetup setup;
            setup.nodeIndex = int32_t(j);
            setup.pages = &pages;
            // The renderer may decline and answer a negative index, which DrawRendererCommand
            // takes as "nothing to draw".
            state.nodeIndices[j] = renderer->AddAsRenderNode(*state.nodes, setup);
            continue;
        }
        Object* meshObject = draw.meshInstanceID != 0 ? ResolveInstance(draw.meshInstanceID) : nullptr;
        Mesh* mesh =
            meshObject != nullptr && meshObject->Is<Mesh>() ? static_cast<Mesh*>(meshObject) : nullptr;
        if (mesh == nullptr)
            continue;
        // Checked here instead of at the draw: a refused record keeps no mesh, so
        // DrawMeshInstancedCommand ends by itself without a second message.
        if ((draw.flags & kRenderCommandDrawInstanced) != 0 && !material->m_EnableInstancingVariants)
        {
            LogOnce(kLogModeError, material->GetInstanceID(),
                    "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't "
                    "enable instancing.",
                    material->GetName());
            continue;
        }
        // Changed vertex or index data is uploaded now, before the stream runs, so the draw
        // commands find current buffers on the device.
        if ((mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
            MeshCreateMesh(*mesh);
        state.drawMeshes[j] = mesh;
        // A mesh draw has no render node. The value only has to be non-negative, which is what
        // DrawMeshAt tests before it hands out the mesh.
        state.nodeIndices[j] = int32_t(j);
    }
}

// A readback's completion: registered on the request while its copy is in flight and called when
// the manager's update sees it end; at once when the copy has ended or no request could be made.
void FinishReadback(AsyncReadbackManager* manager, const AsyncGPUReadbackRequest& request,
                    RenderCommandReadbackCallback callback)
{
    if (callback == nullptr)
        return;
    if (manager != nullptr)
    {
        manager->FinishRequestNative(request, AsyncReadbackNativeCallback{callback, nullptr});
        return;
    }
    // Without a manager the callback still gets its answer, at once and with an empty request, so
    // that a caller waiting for it is not left hanging.
    AsyncGPUReadbackRequest none;
    callback(&none, nullptr);
}
} // namespace

// Sets the function that fills a state's built-in texture table; null turns it off. It is called
// in PrepareCommandBufferState, so a change takes effect with the next buffer that is prepared.
void SetCommandBufferBuiltinTextureSource(CommandBufferBuiltinTextureSource source)
{
    s_BuiltinSource = source;
}

// Sets the function that finds the renderer of a resolved object. PrepareDraws uses it, so a
// change does not reach states that are already prepared.
void SetCommandBufferRendererResolver(CommandBufferRendererResolver resolver)
{
    s_RendererResolver = resolver;
}

// Sets the function told about new view and projection matrices. It is called after a
// kSetViewAndProjection record and once more when the saved matrices are put back.
void SetCommandBufferFrustumUpdate(CommandBufferFrustumUpdate update)
{
    s_FrustumUpdate = update;
}

// Finds the live compute buffer whose device buffer has the recorded handle. The stream stores a
// number, not a pointer to follow: walking the list of existing buffers means that a handle
// matching none of them gives null instead of a stale object. The cost grows with the number of
// compute buffers, for each command that names one.
ComputeBuffer* FindComputeBufferByHandle(uint64_t handle)
{
    if (handle == 0)
        return nullptr;
    for (ComputeBuffer* buffer = ComputeBufferListHead(); buffer != nullptr; buffer = buffer->next)
    {
        if (uint64_t(reinterpret_cast<uintptr_t>(buffer->gpuBuffer)) == handle)
            return buffer;
    }
    return nullptr;
}

// Builds everything the stream needs before its first command. The order counts: materials come
// before PrepareDraws, which reads them, and setUp is raised last, since FindTempRTPair and
// GetAndCheckRT refuse to work without it. Null is returned when the state cannot be allocated;
// otherwise the caller must pass the result to DestroyCommandBufferState.
CommandBufferState* PrepareCommandBufferState(const RenderingCommandBuffer& buffer,
                                              TempRTPairList* callerTemporaries,
                                              RenderTexture* cameraTargetOverride)
{
    CommandBufferState* state = NEW_WITH_LABEL(CommandBufferState, kMemRenderer)();
    if (state == nullptr)
        return nullptr;
    state->buffer = &buffer;
    // An object that cannot be resolved still takes up its place as null. Skipping it would shift
    // the later entries, and the recorded indices would name the wrong objects; the same holds for
    // the lists below.
    for (int32_t id : buffer.GetTargets())
        state->targets.push_back(id != 0 ? ResolveInstance(id) : nullptr);
    for (int32_t id : buffer.GetTextures())
        state->textures.push_back(id != 0 ? ResolveInstance(id) : nullptr);
    for (int32_t id : buffer.GetMaterials())
    {
        // Materials are looked up in memory only and not loaded, unlike targets and textures.
        Object* object = id != 0 ? InstanceIDMapFind(id) : nullptr;
        Material* material =
            object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
        state->materials.push_back(material);
        state->shaders.push_back(material != nullptr ? MaterialGetShaderOrError(*material) : nullptr);
        // Takes a reference on the material's shared data, released in DestroyCommandBufferState.
        // The three lists stay parallel, so one material index serves for the material, its shader
        // and its data.
        state->materialData.push_back(material != nullptr ? MaterialAcquireForRendering(*material) : nullptr);
    }
    // With a caller's list, temporary textures outlive this buffer and a later buffer given the
    // same list can find them by name. Without one they belong to the state. The pointer may lead
    // into the state itself, so a state must not be copied.
    state->activeTemporaries = callerTemporaries != nullptr ? callerTemporaries : &state->ownTemporaries;
    if (s_BuiltinSource != nullptr)
        s_BuiltinSource(state->builtins);
    // Comes after the source has filled the table, so that the override wins over the camera
    // target entered there.
    if (cameraTargetOverride != nullptr)
        state->builtins[kBuiltinRTCameraTarget] = cameraTargetOverride;
    PrepareDraws(*state);
    state->setUp = true;
    return state;
}

// Gives back what PrepareCommandBufferState and the stream acquired; null is accepted. Only the
// state's own temporaries go back to the pool. Those in a caller's list stay, and the caller has
// to pass them to ReleaseTempRTPairs.
void DestroyCommandBufferState(CommandBufferState* state)
{
    if (state == nullptr)
        return;
    ReleaseTempRTPairs(state->ownTemporaries);
    if (state->nodes != nullptr)
    {
        // The queue's contents are cleared before the queue itself is deleted.
        RenderNodeQueueClear(*state->nodes, false);
        DeleteWithLabel(state->nodes, kMemRenderer);
        state->nodes = nullptr;
    }
    for (SharedMaterialData* data : state->materialData)
    {
        if (data != nullptr)
            data->Release();
    }
    DeleteWithLabel(state, kMemRenderer);
}

// Finds a temporary texture by its property name ID in the active list. The first match wins, so
// if a name was requested twice, the earlier entry is found until it has been released. The
// pointer leads into the list and is valid only until the list changes.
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

// Resolves a target identifier into `object`. True does not promise an object: null with true
// means the back buffer, and with name ID -1 `object` keeps what the caller put in. False means
// that the identifier names something that could not be found, which has been logged with `what`
// as the place of use.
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
    // Read at the moment of the command, so it follows the target changes made earlier in the same
    // stream.
    if (type == kBuiltinRTCurrentActive)
    {
        object = GetActiveRenderTexture(0);
        return true;
    }
    if (type >= kBuiltinRTCameraTarget && type <= kBuiltinRTLastBuiltin)
    {
        object = state.builtins[type];
        // An empty camera target is legitimate, because a camera may draw to the back buffer. Any
        // other built-in texture that is absent is reported.
        if (object == nullptr && type != kBuiltinRTCameraTarget)
        {
            LogOnce(kLogModeWarning, 0,
                    "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                    bufferName, what);
            return false;
        }
        return true;
    }
    // No name either: the identifier describes a plain object, so the list entry passed in by the
    // caller stands.
    if (nameID == -1)
        return true;
    TempRTPair* pair = FindTempRTPair(state, nameID);
    if (pair != nullptr && pair->texture != nullptr)
    {
        object = pair->texture;
        return true;
    }
    // Clears what the caller passed in, so that a caller that goes on in spite of the failure, as
    // Blit does for its source, sees no texture.
    object = nullptr;
    LogOnce(kLogModeWarning, 0,
            "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
            PropertyNameText(nameID), bufferName, what);
    return false;
}

// Returns each remaining temporary to the pool and empties the list, which makes a second call
// harmless. If the pool no longer exists, the entries are only forgotten.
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

// Runs each record of the stream in order. It saves device state, switches the queue if needed,
// dispatches each command by its kind and then restores. The state must come from
// PrepareCommandBufferState for the same buffer, as the records index its lists. Nothing is saved
// or changed for an empty stream, without a device, or with a context lacking keywords or
// properties.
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
    // The count is also the number of entries used in saved.colors, so it is cut to the size of
    // that array before the loop fills it.
    if (saved.colorCount > kCommandBufferMaxColorTargets)
        saved.colorCount = kCommandBufferMaxColorTargets;
    for (int i = 0; i < saved.colorCount; ++i)
        saved.colors[i] = device.GetActiveRenderColorSurface(i);
    saved.depth = device.GetActiveRenderDepthSurface();
    // Saved beside the surfaces, since the device knows only surfaces and not which render texture
    // they belong to.
    saved.activeTexture = GetActiveRenderTexture(0);
    saved.contextFlag = context.executingCommandBuffer;
    context.executingCommandBuffer = 1;
    const bool queueSwitched = device.GetCurrentExecutionQueue() != executionQueue;
    if (queueSwitched)
        device.SetCurrentExecutionQueue(executionQueue);

    StreamRun run;
    RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
    // An out-of-range kind that stands for "no command before this one" in the messages.
    int32_t previous = kRenderCommandTypeCount;
    int32_t kind = 0;
    const unsigned char* record = nullptr;
    size_t payload = 0;
    while (reader.Next(kind, record, payload))
    {
        // The reader has no known record size to go on from for such a kind, so the rest of the
        // stream is given up. The commands already run stay in effect, and the restoring below
        // still takes place.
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
            case RenderCommandType::kDrawRenderer:
                DrawRendererCommand(state, context, Read<RenderCommandDrawRenderer>(record));
                break;
            case RenderCommandType::kDrawMesh:
                DrawMeshCommand(state, context, Read<RenderCommandDrawMesh>(record));
                break;
            case RenderCommandType::kDrawProcedural:
            {
                const auto r = Read<RenderCommandDrawProcedural>(record);
                DrawProceduralCommand(state, context, r, "in DrawProcedural", nullptr);
                break;
            }
            case RenderCommandType::kDrawProceduralIndirect:
            {
                const auto r = Read<RenderCommandDrawProceduralIndirect>(record);
                DrawProceduralCommand(state, context, r, "in DrawProceduralIndirect",
                                      FindComputeBufferByHandle(r.argsBuffer));
                break;
            }
            case RenderCommandType::kDrawMeshInstanced:
                DrawMeshInstancedCommand(state, context, Read<RenderCommandDrawMeshInstanced>(record));
                break;
            case RenderCommandType::kDrawMeshInstancedIndirect:
                DrawMeshInstancedIndirectCommand(state, context,
                                                 Read<RenderCommandDrawMeshInstancedIndirect>(record));
                break;
            case RenderCommandType::kSetRenderTarget:
            {
                const auto r = Read<RenderCommandSetRenderTarget>(record);
                Object* object = ListEntry(state.targets, r.targetIndex);
                if (GetAndCheckRT(state, r.identifierType, r.identifierNameID, "SetRenderTarget", object))
                {
                    // The texture is created first, because it needs surfaces before it can be
                    // made active. A null object, as for an empty camera target, is passed on as
                    // null.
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
                // Set even when the blit gave up early. Restoring targets that did not change
                // costs little, whereas missing a change would leave the caller with the wrong
                // targets.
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
                // The mask keeps only the colour, depth and stencil bits, so other bits in a
                // recorded value do not reach the device.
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
                // Textures from the pool are reused and may carry the filter of their last user,
                // so the requested one is set each time.
                TextureSetFilterMode(*texture, r.filterMode);
                // Entered in the active list so that later commands find the texture by name, and
                // so that it is returned to the pool when the list is released, even if the stream
                // holds no release command for it.
                state.activeTemporaries->push_back(TempRTPair{r.nameID, texture});
                // Also published as a shader global under the same name, so that later draws can
                // sample it without a kSetGlobalTexture command.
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
                // The last entry has been moved into the freed place, which avoids shifting the
                // rest but does not keep the order: releasing A from A, B, C leaves C, B. `pair`
                // must not be used after this.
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
                // The two top bits of a name ID mark built-in parameters, and for vectors they are
                // 01. ID 0x40000003 is built-in vector 3 and goes into the device's own table,
                // while an ID without that mark is an ordinary global.
                const uint32_t bits = uint32_t(r.nameID) & 0xC0000000u;
                const int32_t index = int32_t(uint32_t(r.nameID) - 0x40000000u);
                if (bits == 0x40000000u && index < kBuiltinVectorCount)
                {
                    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
                    std::memcpy(&builtins.vectors[index], r.value, sizeof(r.value));
                    // Tells the device that its built-in values have changed. Without it, a later
                    // draw could keep using the values uploaded before.
                    builtins.dirty = 1;
                }
                else
                    context.properties->SetVector(r.nameID, r.value);
                break;
            }
            case RenderCommandType::kSetGlobalMatrix:
            {
                const auto r = Read<RenderCommandSetGlobalMatrix>(record);
                // Same scheme as for vectors, with the top bits 10 for matrices: 0x80000002 is
                // built-in matrix 2. IDs at or beyond kBuiltinMatrixCount are set as ordinary
                // globals.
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
                // Type -1 means that the list entry is used as it is, even when null. For any
                // other type a failed lookup leaves the global unchanged.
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
                // The 256 keywords are spread over 32-bit words: index 37 is bit 5 of word 1. The
                // change is made in the context's set and is not undone at the end of the stream.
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
                // Either matrix can be set alone. After a new view without a new projection, the
                // combined matrix is refreshed by an explicit call; with a projection, setting it
                // last takes care of that.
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
                if (s_FrustumUpdate != nullptr)
                    s_FrustumUpdate(device);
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
                // Reached without a usable texture as well, with kNoTextureID, so that the slot
                // does not keep the target of an earlier command.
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
                // Only textures in the shadow map format have a comparison mode to switch, so
                // others are left alone.
                if (texture == nullptr || texture->GetDescriptor().colorFormat != kRTFormatShadowmap)
                    break;
                texture->SetShadowSamplingMode(r.mode);
                // The filter is read only when the map differs from the last one. A second command
                // for the same map would otherwise read back the point filter set below and take
                // it for the original.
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
                // The values follow the record's header, and payload is their size in bytes as
                // given by the reader.
                if (ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID); shader != nullptr)
                    ComputeShaderSetValue(*shader, r.nameID, payload,
                                          record + sizeof(RenderCommandSetComputeValueParam), false);
                break;
            }
            case RenderCommandType::kDispatchCompute:
            {
                const auto r = Read<RenderCommandDispatchCompute>(record);
                ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID);
                if (shader == nullptr)
                    break;
                // Handle 0 means a direct dispatch with recorded group counts. A non-zero handle
                // whose buffer is not found dispatches nothing, since the recorded counts are not
                // meant for that case.
                if (r.indirectBuffer == 0)
                    ComputeShaderDispatch(*shader, r.kernelIndex, r.threadGroupsX, r.threadGroupsY,
                                          r.threadGroupsZ, context.properties);
                else if (ComputeBuffer* arguments = FindComputeBufferByHandle(r.indirectBuffer))
                    ComputeShaderDispatchIndirect(*shader, r.kernelIndex, *arguments,
                                                  uint32_t(r.indirectOffset), context.properties);
                break;
            }
            case RenderCommandType::kSetComputeTextureParam:
                SetComputeTextureCommand(state, Read<RenderCommandSetComputeTextureParam>(record));
                break;
            case RenderCommandType::kSetComputeBufferParam:
            {
                const auto r = Read<RenderCommandSetComputeBufferParam>(record);
                if (ComputeShader* shader = ComputeShaderByID(r.computeShaderInstanceID); shader != nullptr)
                    ComputeShaderSetBuffer(*shader, r.kernelIndex, r.nameID,
                                           FindComputeBufferByHandle(r.buffer), false);
                break;
            }
            case RenderCommandType::kCopyBufferCounter:
            {
                const auto r = Read<RenderCommandCopyBufferCounter>(record);
                ComputeBuffer* source = FindComputeBufferByHandle(r.sourceBuffer);
                ComputeBuffer* destination = FindComputeBufferByHandle(r.destinationBuffer);
                if (source != nullptr && destination != nullptr)
                    ComputeBufferCopyCount(*source, *destination, uint32_t(r.destinationOffset));
                break;
            }
            case RenderCommandType::kSetRandomWriteBuffer:
            {
                const auto r = Read<RenderCommandSetRandomWriteBuffer>(record);
                ComputeBuffer* target = FindComputeBufferByHandle(r.buffer);
                // The hidden counter starts again from 0 unless the record asks to keep it. Only
                // append and counter buffers have one, so the type is tested first.
                if (target != nullptr && r.keepCounter == 0 &&
                    (target->type & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
                    ComputeBufferSetCounterValue(*target, 0);
                device.SetRandomWriteTargetBuffer(r.slot, target);
                break;
            }
            case RenderCommandType::kConvertTexture:
            {
                const auto r = Read<RenderCommandConvertTexture>(record);
                Texture* source = AsTexture(ListEntry(state.textures, r.sourceIndex));
                Texture* destination = AsTexture(ListEntry(state.textures, r.destinationIndex));
                if (source != nullptr && destination != nullptr)
                    ConvertTexture(source, r.sourceElement, destination, r.destinationElement);
                break;
            }
            case RenderCommandType::kPluginEvent:
            {
                const auto r = Read<RenderCommandPluginEvent>(record);
                RunPluginCallback(device, r.callback, r.eventID, nullptr);
                break;
            }
            case RenderCommandType::kPluginEventWithData:
            {
                const auto r = Read<RenderCommandPluginEventWithData>(record);
                RunPluginCallback(device, r.callback, r.eventID, r.data);
                break;
            }
            case RenderCommandType::kPluginCustomBlit:
                PluginCustomBlitCommand(state, device, Read<RenderCommandPluginCustomBlit>(record));
                break;
            case RenderCommandType::kPluginTextureUpdate:
            {
                const auto r = Read<RenderCommandPluginTextureUpdate>(record);
                if (r.callback == nullptr)
                    break;
                TextureUpdateParams params;
                params.userData = r.userData;
                params.textureID = uint32_t(r.textureDeviceID);
                device.UpdateTextureFromPlugin(r.callback, &params);
                break;
            }
            case RenderCommandType::kReadbackBuffer:
            {
                const auto r = Read<RenderCommandReadbackBuffer>(record);
                AsyncReadbackManager* manager = GetAsyncReadbackManager();
                const ComputeBuffer* source = FindComputeBufferByHandle(r.buffer);
                AsyncGPUReadbackRequest request;
                if (manager != nullptr && source != nullptr)
                {
                    // Describes the buffer by value. If it was not found, the request stays empty,
                    // and FinishReadback still reports to the callback.
                    const AsyncReadbackBufferSource from{source->gpuBuffer, uint32_t(source->bufferID),
                                                         source->count, source->stride};
                    request = manager->RequestBuffer(&from, uint32_t(r.size), uint32_t(r.offset));
                }
                FinishReadback(manager, request, r.callback);
                break;
            }
            case RenderCommandType::kReadbackTexture:
            {
                const auto r = Read<RenderCommandReadbackTexture>(record);
                AsyncReadbackManager* manager = GetAsyncReadbackManager();
                Texture* texture =
                    r.textureInstanceID != 0 ? AsTexture(ResolveInstance(r.textureInstanceID)) : nullptr;
                AsyncGPUReadbackRequest request;
                if (manager != nullptr && texture != nullptr)
                    request = manager->RequestTexture(texture, uint32_t(r.mipIndex), uint32_t(r.request[1]),
                                                      uint32_t(r.request[2]), uint32_t(r.request[3]),
                                                      uint32_t(r.request[4]), uint32_t(r.request[5]),
                                                      uint32_t(r.request[6]), r.request[0]);
                FinishReadback(manager, request, r.callback);
                break;
            }
            case RenderCommandType::kGPUFenceUpdate:
            {
                const auto r = Read<RenderCommandGPUFence>(record);
                device.UpdateGPUFence(r.fence, r.stage);
                break;
            }
            case RenderCommandType::kGPUFenceWait:
            {
                const auto r = Read<RenderCommandGPUFence>(record);
                device.WaitOnGPUFence(r.fence, r.stage);
                break;
            }
            case RenderCommandType::kReserved38:
            case RenderCommandType::kReserved39:
                // Kinds kept for streams of other builds: they do nothing.
                break;
            default:
                break;
        }
        // Checked after the command has run: the message informs, but does not stop anything. The
        // default queue accepts each kind and skips the test.
        if (executionQueue != kCommandBufferDefaultQueue && !IsComputeSuitable(kind))
            LogOnce(kLogModeError, 0,
                    "Command buffer %s contains at least one command (command type: %d) that is not suitable "
                    "to be "
                    "executed in async compute: (previous command: %d)",
                    buffer.GetName().c_str(), kind, previous);
        previous = kind;
    }

    // Stands before the return below, so the queue is switched back even for a caller that keeps
    // the device state.
    if (queueSwitched)
        device.SetCurrentExecutionQueue(kGfxDefaultExecutionQueue);
    if (keepDeviceState)
        return;
    if (run.shadowMap != nullptr)
    {
        // Mode 0 undoes the sampling mode, and the filter goes back to the one noted before the
        // point filter was set.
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
        // An enabled scissor comes back with its rectangle. If it was off before, it is switched
        // off again instead of being given the old rectangle, since SetScissorRect is also what
        // the stream uses to start scissoring.
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetViewMatrix(saved.view);
    device.SetProjectionMatrix(saved.projection);
    device.SetWorldMatrix(saved.world);
    // The frustum follows from the view and projection matrices, so it is updated only after both
    // are back.
    if (s_FrustumUpdate != nullptr)
        s_FrustumUpdate(device);
}

// Runs one buffer from start to end. With callerTemporaries null, the temporary textures it leaves
// unreleased go back to the pool when the state is destroyed. If the state cannot be allocated, no
// command runs and nothing needs restoring.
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

// Runs the buffers attached to one event, in list order. A buffer runs when its mask shares a bit
// with passMask: mask 6 runs for pass 2 or 4, but not for 1. An event number out of range does
// nothing. Each buffer restores the device state and frees its own temporaries before the next one
// starts.
void ExecuteCommandBufferEvent(const CommandBufferEventList& list, int event, uint32_t passMask,
                               CommandBufferPassContext& context)
{
    if (event < 0 || event >= list.GetEventCount())
        return;
    const dynamic_array<RenderingCommandBuffer*>& buffers = list.GetBuffers(event);
    const dynamic_array<uint32_t>& masks = list.GetMasks(event);
    // By index, sizes read anew: a plug-in callback of a buffer may change the list while it runs.
    for (size_t i = 0; i < buffers.size() && i < masks.size(); ++i)
    {
        if ((masks[i] & passMask) == 0)
            continue;
        // A buffer on another queue would be fenced against the graphics queue here; the devices of
        // this host run everything on one queue, so the fence update and wait are nothing.
        RenderingCommandBuffer* buffer = buffers[i];
        buffer->Retain(); // kept alive should the list let go of it meanwhile
        ExecuteCommandBuffer(*buffer, context, false, nullptr, buffer->GetExecutionQueue(), nullptr);
        buffer->Release();
    }
}
