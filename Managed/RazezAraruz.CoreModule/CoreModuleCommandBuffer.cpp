// RazezAraruz.Rendering.CommandBuffer over its internal calls (one row each in its member table), and the
// RenderTargetIdentifier value with its constructors, conversions and equality.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Rendering
{
namespace
{
using scripting::Array;
using scripting::String;
using RTI = RenderTargetIdentifier;
using Load = RenderBufferLoadAction;
using Store = RenderBufferStoreAction;

// Prepares arguments for the command buffer's internal calls: overloads turn names into ids, fill
// in defaults, check ranges and end in a slot that takes structures by address.
// RenderTargetIdentifier values are built on Blank, and their kind decides which of the other
// fields carries the identity. A CommandBuffer must pass through Construct before use, and Dispose
// and Finalize share one release path. The last part registers the enums and classes with the
// scripting runtime, and the event checks used by Camera look values up in those registrations.
constexpr const char* kIdentifierFormat = "{0} {1} {2}";
// Copy mode 1 copies whole textures, 3 one element and mip level.
constexpr std::int32_t kCopyWhole = 1;
constexpr std::int32_t kCopyElementAndMip = 3;

// The overloads that take a name resolve it here, so a call by name and a call with the id from
// Shader::PropertyToID address the same property.
std::int32_t IdOf(String* name)
{
    return Shader::PropertyToID(name);
}

// Text beyond 255 bytes is cut off, since snprintf keeps the last byte of the buffer for the
// terminator. The arguments go through C varargs, so their types must match the format's
// specifiers exactly.
template <class... Arguments>
String* Formatted(const char* format, Arguments... arguments)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, arguments...);
    return scripting::StringNew(text);
}
// The message arrives as a managed string but the exception is built from UTF-8, hence the
// conversion. No parameter name is attached.
[[noreturn]] void RaiseArgument(String* message)
{
    std::string text;
    scripting::StringToUtf8(message, text);
    scripting::Raise(scripting::ExceptionNewArgument(text.c_str(), nullptr));
}
[[noreturn]] void RaiseArgumentNull(const char* parameter)
{
    scripting::Raise(scripting::ExceptionNewArgumentNull(parameter));
}
// Clear is a registered value of the enum but is refused as a load action; Load and DontCare pass.
// Callers check before their internal call, so a refused action records nothing.
void CheckLoadAction(Load action)
{
    if (action == Load::Clear)
        RaiseArgument(scripting::StringNew(kCommandBufferClearLoadActionMessage));
}

// Assigns every field, because the local starts without an initialiser and Equals compares all of
// them. A property id of -1 and an instance id of 0 mark the identity that the kind does not use.
RTI Blank(RenderTargetKind kind, std::int32_t nameID, std::int32_t instanceID)
{
    RTI identifier;
    identifier.m_Kind = kind;
    identifier.m_PropertyId = nameID;
    identifier.m_InstanceId = instanceID;
    identifier.m_BufferPointer = nullptr;
    identifier.m_MipLevel = 0;
    identifier.m_CubeFace = CubemapFace::Unknown;
    identifier.m_DepthSlice = 0;
    return identifier;
}
} // namespace

// ---- RenderTargetIdentifier ----

void RenderTargetIdentifier::ConstructWithKind(RenderTargetKind kind)
{
    *this = Blank(kind, -1, 0);
}
void RenderTargetIdentifier::ConstructWithPropertyId(std::int32_t nameID)
{
    *this = Blank(RenderTargetKind::PropertyName, nameID, 0);
}
void RenderTargetIdentifier::ConstructWithTexture(Texture* texture)
{
    // The test goes through Object::op_Equality, not a raw pointer comparison, so whatever that
    // operator counts as null becomes kind None, and GetInstanceID is not called on it.
    if (RazezAraruz::Object::op_Equality(texture, nullptr))
    {
        *this = Blank(RenderTargetKind::None, -1, 0);
        return;
    }
    // Render textures get a kind of their own, while other textures become BindableTexture. Both
    // are identified by instance id, with the property id left at -1.
    const bool renderTexture = scripting::ObjectIsInstance(texture, RenderTexture::ManagedClass()) != nullptr;
    *this = Blank(renderTexture ? RenderTargetKind::RenderTexture : RenderTargetKind::BindableTexture, -1,
                  texture->GetInstanceID());
}
void RenderTargetIdentifier::ConstructWithIdentifier(RenderTargetIdentifier identifier, std::int32_t mipLevel,
                                                     CubemapFace cubeFace, std::int32_t depthSlice)
{
    *this = identifier;
    // These three overwrite what came with the copy, while kind, ids and buffer pointer stay. A
    // source at mip 2 rebuilt with mipLevel 0 therefore refers to mip 0, not to an offset from mip
    // 2.
    m_MipLevel = mipLevel;
    m_CubeFace = cubeFace;
    m_DepthSlice = depthSlice;
}
// The Of functions give native code a finished value in one expression; the Construct methods need
// storage that already exists.
RenderTargetIdentifier RenderTargetIdentifier::Of(RenderTargetKind kind)
{
    RTI identifier;
    identifier.ConstructWithKind(kind);
    return identifier;
}
RenderTargetIdentifier RenderTargetIdentifier::Of(std::int32_t nameID)
{
    RTI identifier;
    identifier.ConstructWithPropertyId(nameID);
    return identifier;
}
RenderTargetIdentifier RenderTargetIdentifier::Of(Texture* texture)
{
    RTI identifier;
    identifier.ConstructWithTexture(texture);
    return identifier;
}
RenderTargetIdentifier RenderTargetIdentifier::Of(RenderTargetIdentifier source, std::int32_t mipLevel,
                                                  CubemapFace cubeFace, std::int32_t depthSlice)
{
    RTI identifier;
    identifier.ConstructWithIdentifier(source, mipLevel, cubeFace, depthSlice);
    return identifier;
}
// Mip level, face and slice count as part of the identity, so mip 0 and mip 1 of one texture are
// different targets.
bool RenderTargetIdentifier::Equals(RenderTargetIdentifier other) const
{
    return m_Kind == other.m_Kind && m_PropertyId == other.m_PropertyId &&
           m_InstanceId == other.m_InstanceId && m_BufferPointer == other.m_BufferPointer &&
           m_MipLevel == other.m_MipLevel && m_CubeFace == other.m_CubeFace &&
           m_DepthSlice == other.m_DepthSlice;
}
bool RenderTargetIdentifier::Equals(scripting::Object* other) const
{
    // The class must match exactly before unboxing, because the copy below reads sizeof(RTI) bytes
    // from the box. Null or a boxed value of another type is simply unequal.
    if (other == nullptr || scripting::ObjectGetClass(other) != scripting::ManagedClassOf<RTI>::Get())
        return false;
    RTI value;
    // The value is copied out of the box, so the comparison works on a local and not on memory in
    // the managed heap.
    std::memcpy(&value, scripting::ObjectUnbox(other), sizeof(RTI));
    return Equals(value);
}
std::int32_t RenderTargetIdentifier::GetHashCode() const
{
    // 529 is 23 * 23, so this equals (kind * 23 + property id) * 23 + instance id. CameraTarget
    // (2, -1, 0) gives 1058 - 23 + 0 = 1035. Unsigned arithmetic wraps where signed overflow would
    // be undefined. Mip level, face, slice and buffer pointer are left out, so values that differ
    // in those alone share a hash and Equals tells them apart; equal values still hash alike.
    const std::uint32_t hash =
        std::uint32_t(m_Kind) * 529u + std::uint32_t(m_PropertyId) * 23u + std::uint32_t(m_InstanceId);
    return std::int32_t(hash);
}
scripting::String* RenderTargetIdentifier::ToString() const
{
    // Boxed on this frame, where the collector sees them, until the text is made.
    scripting::Object* boxes[3] = {
        scripting::ValueBox(scripting::ManagedClassOf<RenderTargetKind>::Get(), &m_Kind),
        scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &m_PropertyId),
        scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &m_InstanceId),
    };
    // The text shows kind, property id and instance id, so two identifiers that differ in mip
    // level or slice read the same.
    std::u16string text;
    scripting::AppendComposite(text, scripting::StringNew(kIdentifierFormat), boxes, 3);
    return scripting::StringNewUtf16(text.data(), text.size());
}

// ---- CommandBuffer: lifetime ----

void CommandBuffer::Construct()
{
    // Cleared before the native buffer is created, so if the next call fails, the release path
    // does not find a leftover pointer.
    m_Ptr = nullptr;
    RazezAraruz::Rendering::CommandBuffer::s_InitBuffer(this);
}
CommandBuffer* CommandBuffer::New()
{
    // Allocation does not run the constructor, so Construct has to follow before the object is
    // handed out. A failed allocation raises, so callers never receive null.
    auto* buffer = static_cast<CommandBuffer*>(scripting::ObjectNew(ManagedClass()));
    if (buffer == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    buffer->Construct();
    return buffer;
}
void CommandBuffer::Dispose()
{
    // Release comes first, then the finaliser is called off, so the collector does not release the
    // same buffer a second time.
    Dispose(true);
    scripting::GCSuppressFinalize(this);
}
// The flag is ignored because explicit disposal and finalisation do the same work: there are no
// other managed objects to dispose of here.
void CommandBuffer::Dispose(bool)
{
    RazezAraruz::Rendering::CommandBuffer::s_ReleaseBuffer(this);
    // Cleared after the release, since the slot is given the object and not the pointer. From here
    // on the object no longer refers to the freed buffer.
    m_Ptr = nullptr;
}
// The base finaliser does nothing, so nothing needs to run after the release.
void CommandBuffer::Finalize()
{
    Dispose(false);
}

// ---- Compute ----

void CommandBuffer::SetComputeVectorParam(ComputeShader* computeShader, String* name, Vector4 val)
{
    SetComputeVectorParam(computeShader, IdOf(name), val);
}
void CommandBuffer::SetComputeVectorParam(ComputeShader* computeShader, std::int32_t nameID, Vector4 val)
{
    // The address is that of this call's own copy: the caller's value cannot change, and the
    // pointer is valid only until the call returns. The other slots that take structures by
    // address follow the same pattern.
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_SetComputeVectorParam(this, computeShader, nameID,
                                                                                 &val);
}
void CommandBuffer::SetComputeFloatParams(ComputeShader* computeShader, String* name, Array* values)
{
    RazezAraruz::Rendering::CommandBuffer::s_Internal_SetComputeFloats(this, computeShader, IdOf(name),
                                                                       scripting::AsArrayOf<float>(values));
}
void CommandBuffer::SetComputeTextureParam(ComputeShader* computeShader, std::int32_t kernelIndex,
                                           String* name, RenderTargetIdentifier rt)
{
    // The identifier is passed as it stands, so a mip level, face or slice set in it travels along
    // to the slot.
    RazezAraruz::Rendering::CommandBuffer::s_Internal_SetComputeTextureParam(this, computeShader, kernelIndex,
                                                                             IdOf(name), &rt);
}
void CommandBuffer::SetComputeBufferParam(ComputeShader* computeShader, std::int32_t kernelIndex,
                                          String* name, ComputeBuffer* buffer)
{
    RazezAraruz::Rendering::CommandBuffer::s_SetComputeBufferParam(this, computeShader, kernelIndex,
                                                                   IdOf(name), buffer);
}

// ---- Draws, copies and blits ----

void CommandBuffer::DrawMesh(Mesh* mesh, Matrix4x4 matrix, Material* material, std::int32_t submeshIndex,
                             std::int32_t shaderPass, MaterialPropertyBlock* properties)
{
    // Must come before the submesh count, which is read from the mesh itself.
    if (RazezAraruz::Object::op_Equality(mesh, nullptr))
        RaiseArgumentNull("mesh");
    const std::int32_t submeshCount = mesh->get_subMeshCount();
    if (submeshIndex < 0 || submeshIndex >= submeshCount)
    {
        // An index out of range is corrected instead of refused. With 3 submeshes, 5 becomes 2 and
        // -1 becomes 0. The index is overwritten before the warning is formatted, so the warning
        // names the submesh that is drawn, not the one asked for.
        submeshIndex = Mathf::ClampInt(submeshIndex, 0, submeshCount - 1);
        Debug::LogWarning(Formatted(kCommandBufferSubmeshWarningFormat, submeshIndex));
    }
    // Checked after the submesh index, so a call with both a bad index and a null material logs
    // the warning first and then raises.
    if (RazezAraruz::Object::op_Equality(material, nullptr))
        RaiseArgumentNull("material");
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_Internal_DrawMesh(
        this, mesh, &matrix, material, submeshIndex, shaderPass, properties);
}
void CommandBuffer::DrawMesh(Mesh* mesh, Matrix4x4 matrix, Material* material, std::int32_t submeshIndex,
                             std::int32_t shaderPass)
{
    // Null stands for no per-draw properties; unlike the mesh and the material, this argument is
    // not checked.
    DrawMesh(mesh, matrix, material, submeshIndex, shaderPass, nullptr);
}
void CommandBuffer::CopyTexture(RenderTargetIdentifier src, RenderTargetIdentifier dst)
{
    // In the whole-texture mode no element, mip level or region is chosen, so each of those
    // positions holds -1.
    RazezAraruz::Rendering::CommandBuffer::s_CopyTexture_Internal(this, &src, -1, -1, -1, -1, -1, -1, &dst,
                                                                  -1, -1, -1, -1, kCopyWhole);
}
void CommandBuffer::CopyTexture(RenderTargetIdentifier src, std::int32_t srcElement, std::int32_t srcMip,
                                RenderTargetIdentifier dst, std::int32_t dstElement, std::int32_t dstMip)
{
    // Element and mip level are filled in on both sides. The remaining four source and two
    // destination values stay -1, as this mode does not use them.
    RazezAraruz::Rendering::CommandBuffer::s_CopyTexture_Internal(
        this, &src, srcElement, srcMip, -1, -1, -1, -1, &dst, dstElement, dstMip, -1, -1, kCopyElementAndMip);
}
void CommandBuffer::Blit(Texture* source, RenderTargetIdentifier dest)
{
    // The defaults of a plain blit: no material, pass -1, and a scale of (1, 1) with offset (0,
    // 0), which neither stretches nor shifts the source.
    Blit_Texture(source, dest, nullptr, -1, Vector2{1, 1}, Vector2{0, 0});
}
void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest)
{
    Blit_Identifier(source, dest, nullptr, -1, Vector2{1, 1}, Vector2{0, 0});
}
void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Material* mat,
                         std::int32_t pass)
{
    Blit_Identifier(source, dest, mat, pass, Vector2{1, 1}, Vector2{0, 0});
}
// A Texture source is passed as an object and needs no identifier, hence a separate slot from
// Blit_Identifier. The references bind to the public overload's by-value parameters, so taking
// their address does not expose the caller's variables.
void CommandBuffer::Blit_Texture(Texture* source, RenderTargetIdentifier& dest, Material* mat,
                                 std::int32_t pass, Vector2 scale, Vector2 offset)
{
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_Blit_Texture(this, source, &dest, mat, pass,
                                                                        &scale, &offset);
}
void CommandBuffer::Blit_Identifier(RenderTargetIdentifier& source, RenderTargetIdentifier& dest,
                                    Material* mat, std::int32_t pass, Vector2 scale, Vector2 offset)
{
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_Blit_Identifier(this, &source, &dest, mat, pass,
                                                                           &scale, &offset);
}

// ---- Temporaries, clears and globals ----

void CommandBuffer::GetTemporaryRT(std::int32_t nameID, std::int32_t width, std::int32_t height,
                                   std::int32_t depthBuffer, FilterMode filter, RenderTextureFormat format,
                                   RenderTextureReadWrite readWrite, std::int32_t antiAliasing,
                                   bool enableRandomWrite)
{
    // The shorter overloads all end in the version that also takes the memoryless mode and a final
    // flag, here None and false.
    GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, readWrite, antiAliasing,
                   enableRandomWrite, RenderTextureMemoryless::None, false);
}
void CommandBuffer::GetTemporaryRT(std::int32_t nameID, std::int32_t width, std::int32_t height,
                                   std::int32_t depthBuffer, FilterMode filter, RenderTextureFormat format,
                                   RenderTextureReadWrite readWrite)
{
    // Without further arguments the texture gets an antiAliasing of 1 and no random write. The
    // next shorter overload adds RenderTextureReadWrite::Default to the same set.
    GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, readWrite, 1, false,
                   RenderTextureMemoryless::None, false);
}
void CommandBuffer::GetTemporaryRT(std::int32_t nameID, std::int32_t width, std::int32_t height,
                                   std::int32_t depthBuffer, FilterMode filter, RenderTextureFormat format)
{
    GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, RenderTextureReadWrite::Default, 1,
                   false, RenderTextureMemoryless::None, false);
}
void CommandBuffer::GetTemporaryRT(std::int32_t nameID, RenderTextureDescriptor desc, FilterMode filter)
{
    // A descriptor already carries the texture's settings, so this overload has its own slot and
    // does not join the defaults above.
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_GetTemporaryRT(this, nameID, &desc, filter);
}
void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor)
{
    // This overload takes no depth value, so a cleared depth buffer is filled with 1.0f.
    RazezAraruz::Rendering::CommandBuffer::s_INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor,
                                                                             &backgroundColor, 1.0f);
}
void CommandBuffer::SetGlobalTexture(String* name, RenderTargetIdentifier value)
{
    SetGlobalTexture(IdOf(name), value);
}
void CommandBuffer::SetGlobalTexture(std::int32_t nameID, RenderTargetIdentifier value)
{
    RazezAraruz::Rendering::CommandBuffer::s_SetGlobalTexture_Impl(this, nameID, &value);
}

// ---- Render targets ----

void CommandBuffer::SetRenderTarget(RenderTargetIdentifier rt, Load loadAction, Store storeAction)
{
    CheckLoadAction(loadAction);
    // One pair of actions serves both the colour and the depth side of the target, which is why it
    // is passed twice.
    SetRenderTargetSingle_Internal(rt, loadAction, storeAction, loadAction, storeAction);
}
void CommandBuffer::SetRenderTarget(RenderTargetIdentifier rt, std::int32_t mipLevel, CubemapFace cubemapFace,
                                    std::int32_t depthSlice)
{
    // A slice of -1 is accepted and -2 raises, while the mip level must be at least 0. The slice
    // is tested first, so when both are wrong its message is the one reported.
    if (depthSlice < -1)
        RaiseArgument(Formatted(kCommandBufferDepthSliceFormat, depthSlice));
    if (mipLevel < 0)
        RaiseArgument(Formatted(kCommandBufferMipLevelFormat, mipLevel));
    // Mip level, face and slice are folded into the identifier and replace those that rt brought
    // along. With Load and Store on both sides, the existing contents are kept and the results
    // written back.
    SetRenderTargetSingle_Internal(RTI::Of(rt, mipLevel, cubemapFace, depthSlice), Load::Load, Store::Store,
                                   Load::Load, Store::Store);
}
void CommandBuffer::SetRenderTarget(RenderTargetIdentifier color, Load colorLoadAction,
                                    Store colorStoreAction, RenderTargetIdentifier depth,
                                    Load depthLoadAction, Store depthStoreAction)
{
    // Both load actions are checked before anything is recorded. Store actions have no refused
    // value.
    CheckLoadAction(colorLoadAction);
    CheckLoadAction(depthLoadAction);
    SetRenderTargetColorDepth_Internal(color, depth, colorLoadAction, colorStoreAction, depthLoadAction,
                                       depthStoreAction);
}
void CommandBuffer::SetRenderTarget(Array* colors, RenderTargetIdentifier depth)
{
    if (colors == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::NullReferenceException::ManagedClass(), nullptr));
    // The length becomes a 32-bit int to match the device limit and the format arguments below.
    const auto length = static_cast<std::int32_t>(scripting::ArrayLength(colors));
    if (length < 1)
        RaiseArgument(Formatted(kCommandBufferNoColorTargetsFormat, length));
    const std::int32_t supported = SystemInfo::get_supportedRenderTargetCount();
    // The limit itself is allowed: with 4 supported targets, 4 colours pass and 5 raise, with both
    // numbers in the message.
    if (length > supported)
        RaiseArgument(Formatted(kCommandBufferTooManyColorTargetsFormat, length, supported));
    // The two nulls mean that no load or store actions are given per colour target; Load and Store
    // here apply to the depth target.
    SetRenderTargetMulti_Internal(colors, depth, nullptr, nullptr, Load::Load, Store::Store);
}
void CommandBuffer::SetRenderTargetSingle_Internal(RenderTargetIdentifier rt, Load colorLoadAction,
                                                   Store colorStoreAction, Load depthLoadAction,
                                                   Store depthStoreAction)
{
    RazezAraruz::Rendering::CommandBuffer::s_SetRenderTargetSingle_Internal_Injected(
        this, &rt, colorLoadAction, colorStoreAction, depthLoadAction, depthStoreAction);
}
void CommandBuffer::SetRenderTargetColorDepth_Internal(RenderTargetIdentifier color,
                                                       RenderTargetIdentifier depth, Load colorLoadAction,
                                                       Store colorStoreAction, Load depthLoadAction,
                                                       Store depthStoreAction)
{
    RazezAraruz::Rendering::CommandBuffer::s_SetRenderTargetColorDepth_Internal_Injected(
        this, &color, &depth, colorLoadAction, colorStoreAction, depthLoadAction, depthStoreAction);
}
void CommandBuffer::SetRenderTargetMulti_Internal(Array* colors, RenderTargetIdentifier depth,
                                                  Array* colorLoadActions, Array* colorStoreActions,
                                                  Load depthLoadAction, Store depthStoreAction)
{
    // The arrays are managed ones and are retyped for the slot, without copying their elements
    // here. The depth identifier crosses by address like the other structures.
    RazezAraruz::Rendering::CommandBuffer::s_SetRenderTargetMulti_Internal_Injected(
        this, scripting::AsArrayOf<RTI>(colors), &depth, scripting::AsArrayOf<Load>(colorLoadActions),
        scripting::AsArrayOf<Store>(colorStoreActions), depthLoadAction, depthStoreAction);
}

void CheckCommandBufferEvent(scripting::ClassRecord* eventClass, const char* eventName, std::int32_t value)
{
    // The lookup uses the values registered for the event's class, so a new event must be
    // registered further down before it can be used.
    if (EnumValueIsDefined(eventClass, value))
        return;
    const std::string message =
        std::string("Invalid ") + eventName + " value \"" + std::to_string(value) + "\".";
    // For value 99 of CameraEvent the text is: Invalid CameraEvent value "99". The parameter name
    // is fixed, so callers should name their event argument evt.
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), "evt"));
}
void CheckCommandBufferArguments(scripting::ClassRecord* eventClass, const char* eventName,
                                 std::int32_t value, CommandBuffer* buffer)
{
    CheckCommandBufferEvent(eventClass, eventName, value);
    // A null buffer ends in a null reference exception, not an argument exception. With a bad
    // event and a null buffer together, the event is what gets reported.
    if (buffer == nullptr)
        RaiseNullReferenceWithMessage("buffer is null");
}
} // namespace RazezAraruz::Rendering

using RazezAraruz::kCoreModuleFileName;

SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::CameraEvent, "RazezAraruz.Rendering", "CameraEvent",
                     kCoreModuleFileName)
{
    // The position in this list is the value: BeforeDepthTexture is 0 and AfterHaloAndLensFlares
    // is 24, so 25 fails the event check. A name inserted in the middle would renumber those after
    // it; new ones belong at the end.
    constexpr const char* kNames[] = {"BeforeDepthTexture",
                                      "AfterDepthTexture",
                                      "BeforeDepthNormalsTexture",
                                      "AfterDepthNormalsTexture",
                                      "BeforeGBuffer",
                                      "AfterGBuffer",
                                      "BeforeLighting",
                                      "AfterLighting",
                                      "BeforeFinalPass",
                                      "AfterFinalPass",
                                      "BeforeForwardOpaque",
                                      "AfterForwardOpaque",
                                      "BeforeImageEffectsOpaque",
                                      "AfterImageEffectsOpaque",
                                      "BeforeSkybox",
                                      "AfterSkybox",
                                      "BeforeForwardAlpha",
                                      "AfterForwardAlpha",
                                      "BeforeImageEffects",
                                      "AfterImageEffects",
                                      "AfterEverything",
                                      "BeforeReflections",
                                      "AfterReflections",
                                      "BeforeHaloAndLensFlares",
                                      "AfterHaloAndLensFlares"};
    for (std::size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        builder.Value(kNames[i], static_cast<std::int64_t>(i));
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::LightEvent, "RazezAraruz.Rendering", "LightEvent",
                     kCoreModuleFileName)
{
    builder.Value("BeforeShadowMap", 0);
    builder.Value("AfterShadowMap", 1);
    builder.Value("BeforeScreenspaceMask", 2);
    builder.Value("AfterScreenspaceMask", 3);
    builder.Value("BeforeShadowMapPass", 4);
    builder.Value("AfterShadowMapPass", 5);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::ShadowMapPass, "RazezAraruz.Rendering", "ShadowMapPass",
                     kCoreModuleFileName)
{
    // Single passes are one bit each and can be combined with a bitwise or.
    builder.Value("PointlightPositiveX", 1);
    builder.Value("PointlightNegativeX", 2);
    builder.Value("PointlightPositiveY", 4);
    builder.Value("PointlightNegativeY", 8);
    builder.Value("PointlightPositiveZ", 16);
    builder.Value("PointlightNegativeZ", 32);
    builder.Value("DirectionalCascade0", 64);
    builder.Value("DirectionalCascade1", 128);
    builder.Value("DirectionalCascade2", 256);
    builder.Value("DirectionalCascade3", 512);
    builder.Value("Spotlight", 1024);
    // Combined masks: 63 is the six point light faces (1 to 32), 960 the four cascades (64 + 128 +
    // 256 + 512), and 2047 is 63 + 960 + 1024, every pass together.
    builder.Value("Pointlight", 63);
    builder.Value("Directional", 960);
    builder.Value("All", 2047);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::FilterMode, "RazezAraruz", "FilterMode", kCoreModuleFileName)
{
    builder.Value("Point", 0);
    builder.Value("Bilinear", 1);
    builder.Value("Trilinear", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::RenderTextureMemoryless, "RazezAraruz", "RenderTextureMemoryless",
                     kCoreModuleFileName)
{
    // Bit values: Color and Depth together give 3, which has no name of its own.
    builder.Value("None", 0);
    builder.Value("Color", 1);
    builder.Value("Depth", 2);
    builder.Value("MSAA", 4);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::CubemapFace, "RazezAraruz", "CubemapFace", kCoreModuleFileName)
{
    // Unknown lies outside the range 0 to 5 of the real faces, so a blank identifier does not name
    // PositiveX by accident.
    builder.Value("Unknown", -1);
    builder.Value("PositiveX", 0);
    builder.Value("NegativeX", 1);
    builder.Value("PositiveY", 2);
    builder.Value("NegativeY", 3);
    builder.Value("PositiveZ", 4);
    builder.Value("NegativeZ", 5);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::RenderTargetKind, "RazezAraruz.Rendering", "RenderTargetKind",
                     kCoreModuleFileName)
{
    // The negative kinds need an id to find their target: a property id for PropertyName, an
    // instance id for the two texture kinds. From 0 up the kind says everything and the ids keep
    // their blank values.
    builder.Value("PropertyName", -4);
    builder.Value("RenderTexture", -2);
    builder.Value("BindableTexture", -1);
    builder.Value("None", 0);
    builder.Value("CurrentActive", 1);
    builder.Value("CameraTarget", 2);
    builder.Value("Depth", 3);
    builder.Value("DepthNormals", 4);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::RenderBufferLoadAction, "RazezAraruz.Rendering",
                     "RenderBufferLoadAction", kCoreModuleFileName)
{
    builder.Value("Load", 0);
    // Registered so that the value has its name, although SetRenderTarget refuses it through
    // CheckLoadAction.
    builder.Value("Clear", 1);
    builder.Value("DontCare", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::RenderBufferStoreAction, "RazezAraruz.Rendering",
                     "RenderBufferStoreAction", kCoreModuleFileName)
{
    builder.Value("Store", 0);
    builder.Value("Resolve", 1);
    builder.Value("StoreAndResolve", 2);
    builder.Value("DontCare", 3);
}
using namespace RazezAraruz;

using namespace RazezAraruz::Rendering;

namespace RazezAraruz::Rendering
{
// The table is expanded here for the definitions and again in the registration below; its rows use
// unqualified type names, which is what the using declarations there are for.
#define SCRIPTING_MEMBERS_DEFINE RenderTargetIdentifier
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTargetIdentifier.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::RenderTargetIdentifier, "RazezAraruz.Rendering",
                     "RenderTargetIdentifier", kCoreModuleFileName)
{
    using RazezAraruz::CubemapFace;
    using RazezAraruz::Texture;
    using RazezAraruz::Rendering::RenderTargetIdentifier;
    using RazezAraruz::Rendering::RenderTargetKind;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTargetIdentifier.members.inc"
}
namespace RazezAraruz::Rendering
{
// Bodies of CommandBuffer's members.
auto CommandBuffer::Release() -> void
{
    // Another name for Dispose, with the same effect: the native buffer is released and the
    // finaliser suppressed.
    Dispose();
}

#define SCRIPTING_MEMBERS_DEFINE CommandBuffer
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_CLASS(RazezAraruz::Rendering::CommandBuffer, "RazezAraruz.Rendering", "CommandBuffer",
                kCoreModuleFileName)
{
    using RazezAraruz::Color;
    using RazezAraruz::ComputeBuffer;
    using RazezAraruz::ComputeShader;
    using RazezAraruz::CubemapFace;
    using RazezAraruz::FilterMode;
    using RazezAraruz::Material;
    using RazezAraruz::MaterialPropertyBlock;
    using RazezAraruz::Matrix4x4;
    using RazezAraruz::Mesh;
    using RazezAraruz::RenderTextureDescriptor;
    using RazezAraruz::RenderTextureFormat;
    using RazezAraruz::RenderTextureMemoryless;
    using RazezAraruz::RenderTextureReadWrite;
    using RazezAraruz::Texture;
    using RazezAraruz::Vector4;
    using RazezAraruz::Rendering::CommandBuffer;
    using RazezAraruz::Rendering::RenderTargetIdentifier;
    using scripting::Array;
    using scripting::String;
    // Sealed, so no managed class can derive from it and add to the release path.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.members.inc"
}
