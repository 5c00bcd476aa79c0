// Material, MaterialPropertyBlock, Shader, ComputeShader and ComputeBuffer over their internal calls, one
// row each in the classes' member tables; a slot whose native is not registered raises
// MissingMethodException naming its text at its first use.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
using scripting::Array;
using scripting::String;

// Members that take a name turn it into an id here before they reach an id-based call. The
// overloads that take a nameID skip this lookup.
std::int32_t IdOf(String* name)
{
    return Shader::PropertyToID(name);
}
// Builds a managed string from the C string on each call, so accessors that use the constant names
// pay for a new string as well as the lookup.
std::int32_t IdOf(const char* name)
{
    return Shader::PropertyToID(scripting::StringNew(name));
}

// Components map by position, x to r through w to a, with no clamping or conversion: (2, -1, 0.5,
// 1) becomes r 2, g -1, b 0.5, a 1. VectorFrom is the exact reverse, so a vector sent through the
// colour calls isn't altered on this side.
Color ColorFrom(Vector4 value)
{
    return Color{value.x, value.y, value.z, value.w};
}
Vector4 VectorFrom(Color value)
{
    return Vector4{value.r, value.g, value.b, value.a};
}

// Allocates the managed object only. No constructor has run when it returns, so each New must call
// its Construct method before handing the object out.
template <class T>
T* NewObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    // A failed allocation is raised here as OutOfMemoryException, which is why the New functions
    // use the result without a null test.
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}
} // namespace

// ---- Material ----

void Material::ConstructWithShader(Shader* shader)
{
    RazezAraruz::Material::s_CreateWithShader(this, shader);
}
void Material::ConstructWithMaterial(Material* source)
{
    RazezAraruz::Material::s_CreateWithMaterial(this, source);
}
// The string argument is unnamed and has no effect: the create call receives only the object.
void Material::ConstructWithString(String*)
{
    RazezAraruz::Material::s_CreateWithString(this);
}
// The shader goes to the create call as given. A null is not tested for here.
Material* Material::New(Shader* shader)
{
    Material* material = NewObject<Material>();
    material->ConstructWithShader(shader);
    return material;
}
Material* Material::New(Material* source)
{
    Material* material = NewObject<Material>();
    material->ConstructWithMaterial(source);
    return material;
}

// Resolves the name and asks the id overload, so both forms give the same answer.
bool Material::HasProperty(String* name)
{
    return HasProperty(IdOf(name));
}

// Goes through the string overload, so the path is name, id, GetColorImpl and then the injected
// call. The setter mirrors it, which keeps both on the same property.
Color Material::get_color()
{
    return GetColor(scripting::StringNew(kMainColorProperty));
}
void Material::set_color(Color value)
{
    SetColor(scripting::StringNew(kMainColorProperty), value);
}
// Unlike the colour accessors, this calls the texture slot directly with the id, without passing
// through GetTexture.
Texture* Material::get_mainTexture()
{
    return RazezAraruz::Material::s_GetTextureImpl(this, IdOf(kMainTextureProperty));
}
void Material::set_mainTexture(Texture* value)
{
    RazezAraruz::Material::s_SetTextureImpl(this, IdOf(kMainTextureProperty), value);
}
Vector2 Material::get_mainTextureOffset()
{
    return GetTextureOffset(scripting::StringNew(kMainTextureProperty));
}
// Writes the offset alone. Offset and scale have separate setters, although they are read back
// together as one Vector4.
void Material::set_mainTextureOffset(Vector2 value)
{
    SetTextureOffsetImpl(IdOf(kMainTextureProperty), value);
}
void Material::set_mainTextureScale(Vector2 value)
{
    SetTextureScaleImpl(IdOf(kMainTextureProperty), value);
}

void Material::SetFloat(String* name, float value)
{
    SetFloat(IdOf(name), value);
}
// There is no separate integer storage: the value is converted to float. Integers up to 2^24 in
// magnitude survive exactly; beyond that they may round, so 16777217 is stored as 16777216.
void Material::SetInt(String* name, std::int32_t value)
{
    RazezAraruz::Material::s_SetFloatImpl(this, IdOf(name), static_cast<float>(value));
}
void Material::SetColor(String* name, Color value)
{
    SetColorImpl(IdOf(name), value);
}
void Material::SetColor(std::int32_t nameID, Color value)
{
    SetColorImpl(nameID, value);
}
// Stored through the colour call, so SetVector and SetColor on one name overwrite each other, and
// GetVector reads the same storage back.
void Material::SetVector(String* name, Vector4 value)
{
    SetColorImpl(IdOf(name), ColorFrom(value));
}
void Material::SetVector(std::int32_t nameID, Vector4 value)
{
    SetColorImpl(nameID, ColorFrom(value));
}
void Material::SetMatrix(std::int32_t nameID, Matrix4x4 value)
{
    SetMatrixImpl(nameID, value);
}
void Material::SetTexture(String* name, Texture* value)
{
    RazezAraruz::Material::s_SetTextureImpl(this, IdOf(name), value);
}
float Material::GetFloat(String* name)
{
    return GetFloat(IdOf(name));
}
Color Material::GetColor(String* name)
{
    return GetColorImpl(IdOf(name));
}
Color Material::GetColor(std::int32_t nameID)
{
    return GetColorImpl(nameID);
}
Vector4 Material::GetVector(String* name)
{
    return VectorFrom(GetColorImpl(IdOf(name)));
}
Vector4 Material::GetVector(std::int32_t nameID)
{
    return VectorFrom(GetColorImpl(nameID));
}
Texture* Material::GetTexture(String* name)
{
    return RazezAraruz::Material::s_GetTextureImpl(this, IdOf(name));
}
void Material::SetTextureOffset(String* name, Vector2 value)
{
    SetTextureOffsetImpl(IdOf(name), value);
}
void Material::SetTextureScale(String* name, Vector2 value)
{
    SetTextureScaleImpl(IdOf(name), value);
}
Vector2 Material::GetTextureOffset(String* name)
{
    return GetTextureOffset(IdOf(name));
}
// One native read returns scale and offset packed together. For (2, 3, 0.5, 0.25) the offset is
// (0.5, 0.25), from z and w, and GetTextureScale takes (2, 3) from x and y.
Vector2 Material::GetTextureOffset(std::int32_t nameID)
{
    const Vector4 scaleAndOffset = GetTextureScaleAndOffsetImpl(nameID);
    return Vector2{scaleAndOffset.z, scaleAndOffset.w};
}
Vector2 Material::GetTextureScale(String* name)
{
    return GetTextureScale(IdOf(name));
}
Vector2 Material::GetTextureScale(std::int32_t nameID)
{
    const Vector4 scaleAndOffset = GetTextureScaleAndOffsetImpl(nameID);
    return Vector2{scaleAndOffset.x, scaleAndOffset.y};
}

// The address passed on is that of this call's own by-value copy. It is valid only until the
// method returns, and the caller's variable is never touched.
void Material::SetColorImpl(std::int32_t nameID, Color value)
{
    RazezAraruz::Material::s_SetColorImpl_Injected(this, nameID, &value);
}
void Material::SetMatrixImpl(std::int32_t nameID, Matrix4x4 value)
{
    RazezAraruz::Material::s_SetMatrixImpl_Injected(this, nameID, &value);
}
// The result comes back through a pointer. The local starts zeroed, so it has a defined value even
// if the call writes nothing.
Color Material::GetColorImpl(std::int32_t nameID)
{
    Color value{};
    RazezAraruz::Material::s_GetColorImpl_Injected(this, nameID, &value);
    return value;
}
Vector4 Material::GetTextureScaleAndOffsetImpl(std::int32_t nameID)
{
    Vector4 value{};
    RazezAraruz::Material::s_GetTextureScaleAndOffsetImpl_Injected(this, nameID, &value);
    return value;
}
void Material::SetTextureOffsetImpl(std::int32_t nameID, Vector2 offset)
{
    RazezAraruz::Material::s_SetTextureOffsetImpl_Injected(this, nameID, &offset);
}
void Material::SetTextureScaleImpl(std::int32_t nameID, Vector2 scale)
{
    RazezAraruz::Material::s_SetTextureScaleImpl_Injected(this, nameID, &scale);
}

// ---- MaterialPropertyBlock ----

void MaterialPropertyBlock::Construct()
{
    m_Ptr = s_CreateImpl();
}
MaterialPropertyBlock* MaterialPropertyBlock::New()
{
    MaterialPropertyBlock* block = NewObject<MaterialPropertyBlock>();
    block->Construct();
    return block;
}
void MaterialPropertyBlock::Clear()
{
    s_Clear(this, true);
}
// Uses the float slot as Material::SetInt does, with the same loss of precision above 2^24.
void MaterialPropertyBlock::SetInt(std::int32_t nameID, std::int32_t value)
{
    s_SetFloatImpl(this, nameID, static_cast<float>(value));
}
// The block has a vector slot of its own, so no conversion to Color happens here, unlike in
// Material::SetVector.
void MaterialPropertyBlock::SetVector(std::int32_t nameID, Vector4 value)
{
    s_SetVectorImpl_Injected(this, nameID, &value);
}
void MaterialPropertyBlock::SetColor(std::int32_t nameID, Color value)
{
    s_SetColorImpl_Injected(this, nameID, &value);
}
void MaterialPropertyBlock::SetMatrix(std::int32_t nameID, Matrix4x4 value)
{
    s_SetMatrixImpl_Injected(this, nameID, &value);
}
void MaterialPropertyBlock::SetTexture(String* name, Texture* value)
{
    s_SetTextureImpl(this, IdOf(name), value);
}
// May be called repeatedly: only the first call finds a sheet to destroy, later ones just suppress
// finalisation again.
void MaterialPropertyBlock::Dispose()
{
    if (m_Ptr != nullptr)
    {
        void* sheet = m_Ptr;
        // Cleared before the destroy call, so if that call raises, a later Dispose or the
        // finaliser finds null and cannot destroy the same sheet twice.
        m_Ptr = nullptr;
        s_DestroyImpl(scripting::IntPtr{sheet});
    }
    // Reached only when the destroy call did not raise. Otherwise the object stays finalisable,
    // and its finaliser then finds no sheet left.
    scripting::GCSuppressFinalize(this);
}
// The base finaliser (System.Object's) does nothing, so nothing is left undone when Dispose raises.
void MaterialPropertyBlock::Finalize()
{
    Dispose();
}

// ---- Shader, ComputeShader ----

void ComputeShader::GetKernelThreadGroupSizes(std::int32_t kernelIndex, std::uint32_t& x, std::uint32_t& y,
                                              std::uint32_t& z)
{
    // The addresses are those of the caller's own variables, so the three sizes are written
    // straight into them.
    RazezAraruz::ComputeShader::s_GetKernelThreadGroupSizes(this, kernelIndex, &x, &y, &z);
}

// ---- ComputeBuffer ----

void ComputeBuffer::Construct(std::int32_t count, std::int32_t stride)
{
    ConstructWithType(count, stride, ComputeBufferType::Default);
}
void ComputeBuffer::ConstructWithType(std::int32_t count, std::int32_t stride, ComputeBufferType type)
{
    // Both arguments are checked before the native call, and negative values are refused along
    // with zero. Count comes first, so a call with (0, 0) reports count.
    if (count <= 0)
        scripting::Raise(
            scripting::ExceptionNewArgument("Attempting to create a zero length compute buffer", "count"));
    if (stride <= 0)
        scripting::Raise(scripting::ExceptionNewArgument("Attempting to create a compute buffer with a zero "
                                                         "stride",
                                                         "stride"));
    // Null until InitBuffer stores the native buffer. If that call raises, the finaliser sees null
    // and neither warns nor destroys anything.
    m_Ptr = nullptr;
    RazezAraruz::ComputeBuffer::s_InitBuffer(this, count, stride, type);
}
ComputeBuffer* ComputeBuffer::New(std::int32_t count, std::int32_t stride, ComputeBufferType type)
{
    ComputeBuffer* buffer = NewObject<ComputeBuffer>();
    buffer->ConstructWithType(count, stride, type);
    return buffer;
}
// The flag tells an explicit release (true) from the finaliser (false). Only the finaliser path
// can warn, and only while a native buffer is still held.
void ComputeBuffer::Dispose(bool disposing)
{
    if (!disposing && m_Ptr != nullptr)
        Debug::LogWarning(scripting::StringNew(kComputeBufferLeakWarning));
    // Released in both cases: a collected buffer's native side would otherwise never be given back.
    if (disposing || m_Ptr != nullptr)
        RazezAraruz::ComputeBuffer::s_DestroyBuffer(this);
    // Marks the buffer as released, so a finaliser that runs afterwards does nothing.
    m_Ptr = nullptr;
}
// Does exactly what the parameterless Dispose does. Finalisation is suppressed only after the
// native release has returned without raising.
void ComputeBuffer::Release()
{
    Dispose(true);
    scripting::GCSuppressFinalize(this);
}
void ComputeBuffer::Dispose()
{
    Dispose(true);
    scripting::GCSuppressFinalize(this);
}
void ComputeBuffer::Finalize()
{
    Dispose(false);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

// These names and numbers repeat the C++ enum by hand, so a value added or changed in one place
// must be changed in the other.
SCRIPTING_VALUE_TYPE(RazezAraruz::ComputeBufferType, "RazezAraruz", "ComputeBufferType", kCoreModuleFileName)
{
    builder.Value("Default", 0);
    builder.Value("Raw", 1);
    builder.Value("Append", 2);
    builder.Value("Counter", 4);
    builder.Value("Constant", 8);
    builder.Value("Structured", 16);
    builder.Value("IndirectArguments", 256);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::MaterialGlobalIlluminationFlags, "RazezAraruz",
                     "MaterialGlobalIlluminationFlags", kCoreModuleFileName)
{
    builder.Value("None", 0);
    builder.Value("RealtimeEmissive", 1);
    // Bits 1 and 2 combine to 3, so AnyEmissive on the next row is RealtimeEmissive and
    // BakedEmissive together, not a separate bit.
    builder.Value("BakedEmissive", 2);
    builder.Value("AnyEmissive", 3);
    builder.Value("EmissiveIsBlack", 4);
}
using namespace RazezAraruz;

namespace RazezAraruz
{
// The same member list is included three times: in the struct to declare the members, here to
// define them, and in the class registration below. A member is therefore changed in the list, not
// in these places.
#define SCRIPTING_MEMBERS_DEFINE Material
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterial.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Material, "RazezAraruz", "Material", kCoreModuleFileName)
{
    using RazezAraruz::Material;
    using scripting::String;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterial.members.inc"
}
namespace RazezAraruz
{
// The macro now names another class. Redefining a macro with different text is ill-formed while
// the old definition stands, so the included list has to leave it undefined.
#define SCRIPTING_MEMBERS_DEFINE MaterialPropertyBlock
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterialPropertyBlock.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::MaterialPropertyBlock, "RazezAraruz", "MaterialPropertyBlock",
                kCoreModuleFileName)
{
    using RazezAraruz::MaterialPropertyBlock;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterialPropertyBlock.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Shader
#include "Managed/RazezAraruz.CoreModule/CoreModuleShader.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Shader, "RazezAraruz", "Shader", kCoreModuleFileName)
{
    using RazezAraruz::Shader;
    // Shader and ComputeShader set their type flags explicitly, as public and sealed. The other
    // classes here set none in their registration.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleShader.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ComputeShader
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeShader.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ComputeShader, "RazezAraruz", "ComputeShader", kCoreModuleFileName)
{
    using RazezAraruz::ComputeShader;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeShader.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ComputeBuffer
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeBuffer.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ComputeBuffer, "RazezAraruz", "ComputeBuffer", kCoreModuleFileName)
{
    using RazezAraruz::ComputeBuffer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeBuffer.members.inc"
}
