// Internal calls of RazezAraruz.Material: creation (bound to the new wrapper the managed constructor
// passes), the shader, queue, lighting flags and keywords, passes for immediate drawing, and the
// property values by property ID. Receivers are checked first (engine-object form: a destroyed or
// unbound material raises NullReferenceException); an argument wrapper that is null, destroyed or
// of another class counts as no object, except for the creators' required arguments, which raise
// ArgumentNullException naming the managed parameter.

#include <vector>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/InternalErrorShader.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"

namespace
{
// The checked reference lets callers go on without a null test. Members that also convert an
// argument call this in a statement of its own, so a bad receiver is reported before the argument
// is touched.
Material& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Material>(self);
}

// ObjectArgumentOfClass folds null, destroyed and wrong-class wrappers into one null pointer, so
// all three raise the same exception. ThrowManagedException has to leave the function, because
// native is dereferenced right after the branch.
template <class T>
T& RequiredArgument(ScriptingObjectPtr argument, const char* parameterName)
{
    T* native = ObjectArgumentOfClass<T>(argument);
    if (native == nullptr)
        ThrowManagedException(NewArgumentNullException(parameterName));
    return *native;
}

// Ties a new material to the wrapper under construction. If either side is null nothing is bound,
// and later calls on that wrapper then fail the receiver check in Self.
void Bind(ScriptingObjectPtr wrapper, Material* material)
{
    if (material != nullptr && wrapper != nullptr)
        BindManagedWrapper(wrapper, material);
}

void Material_CreateWithShader(ScriptingObjectPtr wrapper, ScriptingObjectPtr shader)
{
    // Resolved before anything is created, so a refused shader leaves no material behind and the
    // wrapper unbound.
    Shader& native = RequiredArgument<Shader>(shader, "shader");
    Bind(wrapper, MaterialCreateWithShader(&native, 0));
}
void Material_CreateWithMaterial(ScriptingObjectPtr wrapper, ScriptingObjectPtr source)
{
    Material& native = RequiredArgument<Material>(source, "source");
    Bind(wrapper, MaterialCreateFromMaterial(&native, 0));
}
void Material_CreateWithString(ScriptingObjectPtr wrapper)
{
    // The call logs an error but does not raise: the wrapper still gets a material, built on the
    // internal error shader.
    ErrorString("Trying to create a material from string - this is no longer supported.");
    Object* errorShader = LoadInternalErrorShader();
    // The loader returns a plain Object, so its class is tested before the downcast; a missing or
    // different object becomes a null shader.
    Shader* shader =
        errorShader != nullptr && errorShader->Is<Shader>() ? static_cast<Shader*>(errorShader) : nullptr;
    Bind(wrapper, MaterialCreateWithShader(shader, 0));
}
ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(MaterialGetShaderOrError(Self(self)));
}
void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // Kept apart from the call below because C++ leaves the evaluation order of function arguments
    // unspecified: written inline, the shader lookup could run before the receiver check.
    Material& material = Self(self);
    // An unusable shader argument arrives as nullptr and raises nothing here, unlike in
    // Material_CreateWithShader.
    MaterialSetShader(material, ObjectArgumentOfClass<Shader>(shader));
}
bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID)
{
    return MaterialHasProperty(Self(self), nameID);
}
int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    return MaterialGetRenderQueue(Self(self));
}
void Material_set_renderQueue(ScriptingObjectPtr self, int32_t queue)
{
    MaterialSetCustomRenderQueue(Self(self), queue);
}
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = Self(self);
    // A named local, so the characters behind CStr() last until the material call has returned.
    MarshalledString text(keyword);
    MaterialEnableKeyword(material, text.CStr());
}
void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = Self(self);
    MarshalledString text(keyword);
    MaterialDisableKeyword(material, text.CStr());
}
int32_t Material_get_globalIlluminationFlags(ScriptingObjectPtr self)
{
    return int32_t(Self(self).m_LightmapFlags);
}
void Material_set_globalIlluminationFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The cast keeps the bit pattern, so -1 goes in as 0xFFFFFFFF, and the getter's cast turns it
    // back into -1.
    MaterialSetLightmapFlags(Self(self), uint32_t(flags));
}
int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return MaterialGetPassCount(Self(self));
}
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    return MaterialSetPassChecked(Self(self), pass);
}
void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material& material = Self(self);
    // Source is optional here: an unusable wrapper is passed on as nullptr, where
    // Material_CreateWithMaterial would raise.
    MaterialCopyPropertiesChecked(material, ObjectArgumentOfClass<Material>(source));
}
ScriptingArrayPtr Material_GetShaderKeywords(ScriptingObjectPtr self)
{
    const std::vector<core::string> names = MaterialGetShaderKeywords(Self(self));
    return StringVectorToManagedStringArray(names);
}
// A null array sets no keywords; a null element is an empty name (skipped by the material).
void Material_SetShaderKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords)
{
    Material& material = Self(self);
    const size_t count = GetArrayLengthSafe(keywords);
    // Sized up front with empty strings, so each name keeps its index and null elements need no
    // work: {"A", null, "B"} becomes "A", "", "B".
    std::vector<core::string> names(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The array holds references, so the stride is the size of a pointer, not of a string.
        ScriptingStringPtr element =
            *static_cast<ScriptingStringPtr*>(ManagedArrayElementAddress(keywords, i, sizeof(void*)));
        if (element != nullptr)
            ManagedStringToUtf8(names[i], element);
    }
    MaterialSetShaderKeywords(material, names);
}
void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t nameID, float value)
{
    MaterialSetFloatProperty(Self(self), nameID, value);
}
void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* value)
{
    Material& material = Self(self);
    // A null pointer still writes the property, as a colour with all four channels 0; the matrix
    // setter below instead leaves the material alone.
    MaterialSetColor(material, nameID, value != nullptr ? *value : ColorRGBAf(0, 0, 0, 0));
}
void Material_SetMatrixImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Matrix4x4f* value)
{
    Material& material = Self(self);
    // With a null value nothing is set, though the receiver has already been checked.
    if (value != nullptr)
        MaterialSetMatrix(material, nameID, value->m_Data);
}
void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture)
{
    Material& material = Self(self);
    // A null or destroyed texture is handed on as nullptr, whereas
    // MaterialPropertyBlock_SetTextureImpl raises for it.
    MaterialSetTextureProperty(material, nameID, ObjectArgumentOfClass<Texture>(texture));
}
float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t nameID)
{
    return MaterialGetFloat(Self(self), nameID);
}
void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* out)
{
    // Read before out is tested, so a bad receiver raises even when the caller passes no output.
    const ColorRGBAf colour = MaterialGetColor(Self(self), nameID);
    if (out != nullptr)
        *out = colour;
}
ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t nameID)
{
    return ManagedObjectForNative(MaterialGetTexture(Self(self), nameID));
}
void Material_GetTextureScaleAndOffsetImpl_Injected(ScriptingObjectPtr self, int32_t nameID, Vector4f* out)
{
    // Scale sits in the first two slots and offset in the last two. Starting from scale 1 and
    // offset 0 keeps the result defined even if the call writes nothing.
    float scaleAndOffset[4] = {1, 1, 0, 0};
    MaterialGetTextureScaleAndOffset(Self(self), nameID, scaleAndOffset);
    if (out != nullptr)
        *out = Vector4f(scaleAndOffset[0], scaleAndOffset[1], scaleAndOffset[2], scaleAndOffset[3]);
}
// Both keep the other half: the current scale and offset are read first.
void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* offset)
{
    Material& material = Self(self);
    float current[4] = {1, 1, 0, 0};
    MaterialGetTextureScaleAndOffset(material, nameID, current);
    // Only the scale half of current is reused. With (2, 2, 0.5, 0) stored and an offset of (0.1,
    // 0.3), the material is given scale (2, 2) and offset (0.1, 0.3).
    if (offset != nullptr)
        MaterialSetTextureScaleAndOffset(material, nameID, Vector2f(current[0], current[1]), *offset);
}
void Material_SetTextureScaleImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* scale)
{
    Material& material = Self(self);
    float current[4] = {1, 1, 0, 0};
    MaterialGetTextureScaleAndOffset(material, nameID, current);
    // The mirror case: slots 2 and 3 carry the stored offset over, and a null scale changes
    // nothing.
    if (scale != nullptr)
        MaterialSetTextureScaleAndOffset(material, nameID, *scale, Vector2f(current[2], current[3]));
}
} // namespace

// The members above have internal linkage through the unnamed namespace, so code can name them
// only within this translation unit and after their definitions; the include therefore stays at
// the end.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMaterial
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterial.members.inc"
