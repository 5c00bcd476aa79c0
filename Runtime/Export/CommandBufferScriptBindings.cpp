// Internal calls of RazezAraruz.Rendering.CommandBuffer over the engine's RenderingCommandBuffer.
//
// The managed object holds one reference to its buffer in its first field (m_Ptr): InitBuffer makes
// the buffer with that reference, ReleaseBuffer clears the field and drops the reference (the last
// holder frees the buffer; cameras and lights hold their own). Receiver checks come in two forms: the
// three set-render-target calls use the owner form (a released buffer raises ArgumentNullException
// for "_durez_self"); every other recording call raises NullReferenceException "GetRef".
//
// Script input the buffer does not take is refused before anything is written and raised with the
// buffer's own text ("mesh is null", "computeShader is null", "kernelIndex is negative",
// "colors.Length must not be greater than 8", array lengths): a compute-shader argument is checked
// before the receiver, as those members always did.
//
// Identifiers cross as the managed RenderTargetIdentifier, whose layout is the engine's; the buffer
// pointer in it comes from script memory and is never followed or recorded.
//
// Threads: the main thread, except that the last release may come from the finaliser.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The managed identifier: seven fields, the fourth pointer-sized, in the engine's order.
static_assert(sizeof(RenderTargetIdentifier) == 40 && offsetof(RenderTargetIdentifier, bufferPointer) == 16 &&
              offsetof(RenderTargetIdentifier, depthSlice) == 32);

// Shared by the receiver check and the compute buffer check, so the text alone does not tell a
// script which of the two was released.
constexpr const char* kReferenceCheckMessage = "GetRef";

// Borrows the buffer without adding a reference, so the result is good only while the managed
// object still holds its own. It must not be kept beyond the call.
RenderingCommandBuffer& BufferRef(ScriptingObjectPtr self)
{
    void* buffer = OwnedPtrOfManagedObject(self);
    if (buffer == nullptr) [[unlikely]]
        ThrowNullReferenceWithMessage("%s", kReferenceCheckMessage);
    return *static_cast<RenderingCommandBuffer*>(buffer);
}
// A compute buffer argument is checked as a receiver is.
const ComputeBuffer& ComputeBufferRef(ScriptingObjectPtr computeBuffer)
{
    void* block = OwnedPtrOfManagedObject(computeBuffer);
    if (block == nullptr) [[unlikely]]
        ThrowNullReferenceWithMessage("%s", kReferenceCheckMessage);
    return *static_cast<const ComputeBuffer*>(block);
}
// Not interchangeable with BufferRef: swapping them would change the exception type that scripts
// see for a released buffer.
RenderingCommandBuffer& BufferOwner(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<RenderingCommandBuffer>(self);
}

// Turns a refusal code into the managed exception for it and returns only for kNone. It is used in
// two ways: on the result of a recording call, and with a fixed code to raise a refusal that was
// found before recording.
void RaiseIfRefused(CommandBufferRecordError error)
{
    switch (error)
    {
        case CommandBufferRecordError::kNone:
            return;
        // A missing object raises the same exception class as a released receiver. Every code not
        // listed here falls to the default, so a newly added one becomes an ArgumentException
        // unless it gets its own case.
        case CommandBufferRecordError::kMeshIsNull:
        case CommandBufferRecordError::kComputeShaderIsNull:
            // The message is passed as an argument to "%s" and not as the format itself, so a
            // percent sign in it would be printed as it is.
            ThrowNullReferenceWithMessage("%s", CommandBufferRecordErrorMessage(error));
        default:
            ThrowArgumentException("%s", CommandBufferRecordErrorMessage(error));
    }
}

// The recording calls below take instance IDs in place of object pointers, and 0 stands for no
// object.
int32_t InstanceIDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
// A null or destroyed shader raises NullReferenceException "computeShader is null".
int32_t ComputeShaderIDOrThrow(ScriptingObjectPtr shader)
{
    ComputeShader* native = ObjectArgumentOfClass<ComputeShader>(shader);
    // With this code RaiseIfRefused always throws, so the dereference below is reached only with a
    // live shader.
    if (native == nullptr) [[unlikely]]
        RaiseIfRefused(CommandBufferRecordError::kComputeShaderIsNull);
    return native->GetInstanceID();
}
// Unlike a compute shader, a material is optional: null or destroyed gives ID 0 and the draw or
// blit is still recorded.
int32_t MaterialIDOf(ScriptingObjectPtr material)
{
    return InstanceIDOf(ObjectArgumentOfClass<Material>(material));
}
// What a recording takes from a managed identifier: type, name and instance IDs, mip, face and slice.
RenderTargetIdentifier Identifier(const RenderTargetIdentifier* managed)
{
    // Without a managed identifier the default-constructed one is used, so callers can pass their
    // pointer on without testing it.
    RenderTargetIdentifier identifier;
    if (managed == nullptr)
        return identifier;
    identifier = *managed;
    // The pointer is dropped from the local copy, which leaves the script's struct unchanged. The
    // copy above takes the whole struct, so any further pointer field added to it would need
    // clearing here too.
    identifier.bufferPointer = nullptr;
    return identifier;
}
// A texture given directly: (20, -1, its instance ID; 0 for a null or destroyed texture).
int32_t TextureIDOf(ScriptingObjectPtr texture)
{
    return InstanceIDOf(ObjectArgumentOfClass<Texture>(texture));
}

// ---- Lifetime ----

void CommandBuffer_InitBuffer(ScriptingObjectPtr wrapper)
{
    // Tested before anything is created, because without a wrapper nothing would hold the new
    // buffer's reference and it could not be released.
    if (wrapper == nullptr)
        return;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    if (buffer == nullptr)
        ThrowManagedException(NewInvalidOperationException("%s", "Out of memory creating a command buffer"));
    // The reference that came with Create passes to the wrapper, so there is no Retain here; an
    // extra one would keep the buffer from ever being freed. NewManagedCommandBufferArray does
    // retain, because its buffers already have other holders.
    SetOwnedPtrOfManagedObject(wrapper, buffer);
}
void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    auto* buffer = static_cast<RenderingCommandBuffer*>(OwnedPtrOfManagedObject(self));
    // A second release finds the field already cleared and does nothing, so Dispose followed by
    // the finaliser drops one reference, not two.
    if (buffer == nullptr)
        return;
    // Cleared before the release, since Release may free the buffer and the managed object must
    // not be left pointing at it.
    SetOwnedPtrOfManagedObject(self, nullptr);
    buffer->Release();
}
void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    RenderingCommandBuffer& buffer = BufferRef(self);
    // The converted text belongs to this local, which has to stay alive across SetName because
    // CStr points into it. The receiver is checked first, so a released buffer raises before the
    // string is converted.
    MarshalledString text(name);
    buffer.SetName(text.CStr());
}
// Works on the native buffer alone and leaves the receiver check to its caller. The other
// functions here that take a RenderingCommandBuffer reference divide the work the same way.
void CommandBufferClear(RenderingCommandBuffer& buffer)
{
    buffer.Clear();
}
void CommandBuffer_Clear(ScriptingObjectPtr self)
{
    CommandBufferClear(BufferRef(self));
}

// ---- Render targets ----

void CommandBuffer_SetRenderTargetSingle_Internal_Injected(ScriptingObjectPtr self,
                                                           const RenderTargetIdentifier* target,
                                                           int32_t colorLoad, int32_t colorStore,
                                                           int32_t depthLoad, int32_t depthStore)
{
    // Load and store actions are recorded as single bytes. The casts keep the low eight bits, so 0
    // to 255 pass unchanged, 256 would become 0 and -1 would become 255.
    BufferOwner(self).SetRenderTarget(Identifier(target), uint8_t(colorLoad), uint8_t(colorStore),
                                      uint8_t(depthLoad), uint8_t(depthStore));
}
void CommandBufferSetRenderTargetColorDepth(RenderingCommandBuffer& buffer,
                                            const RenderTargetIdentifier& color,
                                            const RenderTargetIdentifier& depth, uint8_t colorLoad,
                                            uint8_t colorStore, uint8_t depthLoad, uint8_t depthStore)
{
    buffer.SetRenderTargetColorDepth(color, depth, colorLoad, colorStore, depthLoad, depthStore);
}
void CommandBuffer_SetRenderTargetColorDepth_Internal_Injected(ScriptingObjectPtr self,
                                                               const RenderTargetIdentifier* color,
                                                               const RenderTargetIdentifier* depth,
                                                               int32_t colorLoad, int32_t colorStore,
                                                               int32_t depthLoad, int32_t depthStore)
{
    // C++ does not fix the order in which these arguments are evaluated. It makes no difference
    // here, because only BufferOwner can raise and the identifier copies have no side effects.
    CommandBufferSetRenderTargetColorDepth(BufferOwner(self), Identifier(color), Identifier(depth),
                                           uint8_t(colorLoad), uint8_t(colorStore), uint8_t(depthLoad),
                                           uint8_t(depthStore));
}
// An action array is either absent (every slot 0) or gives one action per colour target; a shorter
// one is refused rather than read past its end, and more targets than `out` holds are refused rather
// than written past it.
bool CopyActions(const NativeArrayViewOfManaged<int32_t>& actions, size_t colorCount, std::span<uint8_t> out)
{
    // An empty view counts as absent whatever the number of targets. The false result makes the
    // caller pass null in place of its zeroed array.
    if (actions.empty())
        return false;
    // Only a shorter array is refused. Three actions for four targets raise, while four actions
    // for two targets are accepted and the last two are ignored.
    if (actions.size() < colorCount)
        ThrowArgumentException("The action array has %zu elements for %zu colour targets", actions.size(),
                               colorCount);
    // The caller below has already limited the count to the size of its arrays; this test keeps
    // the function within its own output for any other caller.
    if (colorCount > out.size())
        ThrowArgumentException("%zu colour targets are more than the %zu a command takes", colorCount,
                               out.size());
    for (size_t i = 0; i < out.size() && i < colorCount; ++i)
        out[i] = uint8_t(actions[i]);
    return true;
}
// Loads and stores are null when the script gave none (every slot then takes action 0).
CommandBufferRecordError
CommandBufferSetRenderTargetMulti(RenderingCommandBuffer& buffer, const RenderTargetIdentifier* colors,
                                  int colorCount, const RenderTargetIdentifier& depth, const uint8_t* loads,
                                  const uint8_t* stores, uint8_t depthLoad, uint8_t depthStore)
{
    return buffer.SetRenderTargetMulti(colors, colorCount, depth, loads, stores, depthLoad, depthStore);
}
void CommandBuffer_SetRenderTargetMulti_Internal_Injected(ScriptingObjectPtr self, ScriptingArrayPtr colors,
                                                          const RenderTargetIdentifier* depth,
                                                          ScriptingArrayPtr colorLoads,
                                                          ScriptingArrayPtr colorStores, int32_t depthLoad,
                                                          int32_t depthStore)
{
    // Resolved before the arrays are looked at, so a released buffer is reported ahead of too many
    // targets or a short action array.
    RenderingCommandBuffer& buffer = BufferOwner(self);
    NativeArrayViewOfManaged<RenderTargetIdentifier> colorView(colors);
    NativeArrayViewOfManaged<int32_t> loadView(colorLoads);
    NativeArrayViewOfManaged<int32_t> storeView(colorStores);
    const size_t count = colorView.size();
    // Has to come before the copy loop, which would otherwise write past the fixed arrays below.
    // The call does not return for this code, so from here on the count fits them and also
    // converts to int without loss.
    if (count > size_t(kCommandBufferMaxColorTargets))
        RaiseIfRefused(CommandBufferRecordError::kTooManyColorTargets);
    RenderTargetIdentifier targets[kCommandBufferMaxColorTargets];
    // Copied one at a time so that Identifier can drop each buffer pointer; passing the view's
    // data straight on would let those pointers through to the command.
    for (size_t i = 0; i < count; ++i)
        targets[i] = Identifier(&colorView[i]);
    // Zeroed because CopyActions writes only the first count slots; the rest must still hold a
    // defined action.
    uint8_t loads[kCommandBufferMaxColorTargets] = {};
    uint8_t stores[kCommandBufferMaxColorTargets] = {};
    const bool hasLoads = CopyActions(loadView, count, loads);
    const bool hasStores = CopyActions(storeView, count, stores);
    // Null and a zeroed array are kept apart up to this call: null says that the script gave no
    // actions at all. No colours at all is not refused here, and the buffer's own answer decides
    // what the script sees.
    RaiseIfRefused(CommandBufferSetRenderTargetMulti(buffer, targets, int(count), Identifier(depth),
                                                     hasLoads ? loads : nullptr, hasStores ? stores : nullptr,
                                                     uint8_t(depthLoad), uint8_t(depthStore)));
}

// ---- Compute ----

void CommandBuffer_INTERNAL_CALL_SetComputeVectorParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                       int32_t nameID, const Vector4f* value)
{
    const int32_t shaderID = ComputeShaderIDOrThrow(shader);
    RenderingCommandBuffer& buffer = BufferRef(self);
    // Flattened in the order x, y, z, w, since the buffer takes four plain floats and not the
    // engine's vector type.
    const float vector[4] = {value->x, value->y, value->z, value->w};
    RaiseIfRefused(buffer.SetComputeVectorParam(shaderID, nameID, vector));
}
void CommandBuffer_Internal_SetComputeFloats(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                             int32_t nameID, ScriptingArrayPtr values)
{
    const int32_t shaderID = ComputeShaderIDOrThrow(shader);
    RenderingCommandBuffer& buffer = BufferRef(self);
    NativeArrayViewOfManaged<float> view(values);
    const size_t length = GetArrayLengthSafe(values);
    // The raw length counts elements whatever their type, while the view counts them as floats, so
    // a difference means that the array does not hold floats. An empty array gives 0 for both and
    // goes on to the buffer with length 0.
    if (length != view.size())
        ThrowArgumentException("%s", "values must be an array of float");
    // Must precede the narrowing below: a length of 2147483648 would turn into -2147483648 as an
    // int32_t.
    if (length > size_t(INT32_MAX))
        RaiseIfRefused(CommandBufferRecordError::kArrayTooLong);
    RaiseIfRefused(buffer.SetComputeFloats(shaderID, nameID, view.data(), int32_t(length)));
}
void CommandBuffer_Internal_SetComputeTextureParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                   int32_t kernelIndex, int32_t nameID,
                                                   const RenderTargetIdentifier* texture)
{
    const int32_t shaderID = ComputeShaderIDOrThrow(shader);
    RenderingCommandBuffer& buffer = BufferRef(self);
    RaiseIfRefused(buffer.SetComputeTextureParam(shaderID, kernelIndex, nameID, Identifier(texture)));
}
void CommandBuffer_SetComputeBufferParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                         int32_t kernelIndex, int32_t nameID,
                                         ScriptingObjectPtr computeBuffer)
{
    const int32_t shaderID = ComputeShaderIDOrThrow(shader);
    RenderingCommandBuffer& buffer = BufferRef(self);
    // Checked last, after the shader and the receiver, so when several are bad the shader is
    // reported first and the compute buffer only if the other two are good.
    const ComputeBuffer& block = ComputeBufferRef(computeBuffer);
    // The command takes the GPU buffer as a 64-bit number. Going through uintptr_t makes the
    // widening well defined where pointers are only 32 bits wide.
    RaiseIfRefused(buffer.SetComputeBufferParam(shaderID, kernelIndex, nameID,
                                                uint64_t(reinterpret_cast<uintptr_t>(block.gpuBuffer))));
}
CommandBufferRecordError CommandBufferDispatchCompute(RenderingCommandBuffer& buffer, int32_t shaderID,
                                                      int32_t kernelIndex, int32_t x, int32_t y, int32_t z)
{
    return buffer.DispatchCompute(shaderID, kernelIndex, x, y, z);
}
void CommandBuffer_Internal_DispatchCompute(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                            int32_t kernelIndex, int32_t x, int32_t y, int32_t z)
{
    const int32_t shaderID = ComputeShaderIDOrThrow(shader);
    // Tested before BufferRef, so a negative kernel index is reported ahead of a released command
    // buffer. In the texture and buffer parameter calls above, the receiver is checked first and
    // the index is left to the buffer.
    if (kernelIndex < 0)
        RaiseIfRefused(CommandBufferRecordError::kKernelIndexNegative);
    RaiseIfRefused(CommandBufferDispatchCompute(BufferRef(self), shaderID, kernelIndex, x, y, z));
}

// ---- Draws, copies and blits ----

void CommandBuffer_INTERNAL_CALL_Internal_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh,
                                                   const Matrix4x4f* matrix, ScriptingObjectPtr material,
                                                   int32_t subMeshIndex, int32_t shaderPass,
                                                   ScriptingObjectPtr properties)
{
    Mesh* native = ObjectArgumentOfClass<Mesh>(mesh);
    // The mesh is the one object a draw cannot do without, and it is checked ahead of the
    // receiver. The call raises and does not return, so native is never null further down.
    if (native == nullptr)
        RaiseIfRefused(CommandBufferRecordError::kMeshIsNull);
    RenderingCommandBuffer& buffer = BufferRef(self);
    // The property block is optional: a null or released one gives a null sheet, which is passed
    // on and raises nothing.
    const auto* sheet = static_cast<const ShaderPropertySheet*>(OwnedPtrOfManagedObject(properties));
    RaiseIfRefused(buffer.DrawMesh(native->GetInstanceID(), *matrix, MaterialIDOf(material), subMeshIndex,
                                   shaderPass, sheet));
}
void CommandBuffer_CopyTexture_Internal(ScriptingObjectPtr self, const RenderTargetIdentifier* source,
                                        int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                        int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                        const RenderTargetIdentifier* destination, int32_t destinationElement,
                                        int32_t destinationMip, int32_t destinationX, int32_t destinationY,
                                        int32_t mode)
{
    // Both sides go through Identifier, so neither buffer pointer reaches the command. The mode
    // crosses as a plain int and is only cast here, so the managed numbering has to agree with
    // CopyTextureMode.
    BufferRef(self).CopyTexture(Identifier(source), sourceElement, sourceMip, sourceX, sourceY, sourceWidth,
                                sourceHeight, Identifier(destination), destinationElement, destinationMip,
                                destinationX, destinationY, CopyTextureMode(mode));
}
void CommandBuffer_INTERNAL_CALL_Blit_Texture(ScriptingObjectPtr self, ScriptingObjectPtr source,
                                              const RenderTargetIdentifier* destination,
                                              ScriptingObjectPtr material, int32_t pass,
                                              const Vector2f* scale, const Vector2f* offset)
{
    const float scale2[2] = {scale->x, scale->y};
    const float offset2[2] = {offset->x, offset->y};
    // A null or destroyed source is recorded as ID 0 and raises nothing; the same holds for the
    // material.
    BufferRef(self).BlitTexture(TextureIDOf(source), Identifier(destination), MaterialIDOf(material), pass,
                                scale2, offset2);
}
void CommandBuffer_INTERNAL_CALL_Blit_Identifier(ScriptingObjectPtr self,
                                                 const RenderTargetIdentifier* source,
                                                 const RenderTargetIdentifier* destination,
                                                 ScriptingObjectPtr material, int32_t pass,
                                                 const Vector2f* scale, const Vector2f* offset)
{
    const float scale2[2] = {scale->x, scale->y};
    const float offset2[2] = {offset->x, offset->y};
    // The source is a full identifier here, so it can be given by type or name ID, which the
    // texture form above cannot express with its single instance ID.
    BufferRef(self).Blit(Identifier(source), Identifier(destination), MaterialIDOf(material), pass, scale2,
                         offset2);
}

// ---- Temporaries, clears and globals ----

void CommandBuffer_GetTemporaryRT(ScriptingObjectPtr self, int32_t nameID, int32_t width, int32_t height,
                                  int32_t depthBuffer, int32_t filterMode, int32_t format, int32_t readWrite,
                                  int32_t antiAliasing, bool enableRandomWrite, int32_t memoryless,
                                  bool useDynamicScale)
{
    // The memoryless value is passed on as unsigned; the conversion keeps all 32 bits, so it can
    // serve as a set of flags.
    BufferRef(self).GetTemporaryRT(nameID, width, height, depthBuffer, filterMode, format, readWrite,
                                   antiAliasing, enableRandomWrite, uint32_t(memoryless), useDynamicScale);
}
void CommandBufferGetTemporaryRTWithDescriptor(RenderingCommandBuffer& buffer, int32_t nameID,
                                               const RenderTextureDescriptor& descriptor, int32_t filterMode)
{
    buffer.GetTemporaryRT(nameID, descriptor, filterMode);
}
void CommandBuffer_INTERNAL_CALL_GetTemporaryRT(ScriptingObjectPtr self, int32_t nameID,
                                                const RenderTextureDescriptor* descriptor, int32_t filterMode)
{
    CommandBufferGetTemporaryRTWithDescriptor(BufferRef(self), nameID, *descriptor, filterMode);
}
void CommandBuffer_SetViewport_Injected(ScriptingObjectPtr self, const Rectf* rect)
{
    // This comes before the receiver check, so a call without a rect does nothing and raises
    // nothing, even on a released buffer.
    if (rect == nullptr)
        return;
    // The casts cut towards zero, so 10.9 becomes 10 and -0.5 becomes 0. Position and size are cut
    // separately, which can move the far edge: x 0.5 with width 10.5 ends at 11, but is recorded
    // as 0 and 10.
    BufferRef(self).SetViewport(RenderCommandRect{static_cast<int32_t>(rect->x), static_cast<int32_t>(rect->y),
                                                  static_cast<int32_t>(rect->width),
                                                  static_cast<int32_t>(rect->height)});
}
void CommandBufferReleaseTemporaryRT(RenderingCommandBuffer& buffer, int32_t nameID)
{
    buffer.ReleaseTemporaryRT(nameID);
}
void CommandBuffer_ReleaseTemporaryRT(ScriptingObjectPtr self, int32_t nameID)
{
    CommandBufferReleaseTemporaryRT(BufferRef(self), nameID);
}
void CommandBuffer_INTERNAL_CALL_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor,
                                                   const ColorRGBAf* color, float depth)
{
    const float rgba[4] = {color->r, color->g, color->b, color->a};
    // Colour and depth are handed over even when their flag is false; the two flags travel with
    // them and the values are not clamped on the way.
    BufferRef(self).ClearRenderTarget(clearDepth, clearColor, rgba, depth);
}
void CommandBufferSetGlobalFloat(RenderingCommandBuffer& buffer, int32_t nameID, float value)
{
    buffer.SetGlobalFloat(nameID, value);
}
// Recorded as a float global, the value converted.
void CommandBuffer_SetGlobalInt(ScriptingObjectPtr self, int32_t nameID, int32_t value)
{
    // A float holds every integer exactly only up to 16777216 in magnitude; 16777217 is recorded
    // as 16777216.
    CommandBufferSetGlobalFloat(BufferRef(self), nameID, float(value));
}
void CommandBuffer_SetGlobalTexture_Impl(ScriptingObjectPtr self, int32_t nameID,
                                         const RenderTargetIdentifier* texture)
{
    // A null identifier is recorded as the default-constructed one, so the call still adds its
    // command to the buffer.
    BufferRef(self).SetGlobalTexture(nameID, Identifier(texture));
}
// Profiling markers: this player records none.
void CommandBuffer_BeginSample(ScriptingObjectPtr, ScriptingStringPtr) {}
// Neither of the pair looks at its receiver, so unlike the recording calls above they raise
// nothing for a null or released command buffer.
void CommandBuffer_EndSample(ScriptingObjectPtr, ScriptingStringPtr) {}
} // namespace

// Stands after the closing brace of the unnamed namespace, whose functions are visible to the
// included member list only within this translation unit.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCommandBuffer
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.members.inc"
