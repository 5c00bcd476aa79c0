#pragma once
// The shading objects (CoreModuleMaterials.cpp): Material, MaterialPropertyBlock, Shader,
// ComputeShader and ComputeBuffer. Nearly every member is an internal call; the managed side converts
// property names with Shader.PropertyToID on every call (no cache), routes a Material's vectors onto
// its colour storage and integers onto its float storage, splits the texture scale-and-offset
// (x, y the scale, z, w the offset), and owns the native blocks of the two classes that hold one.
//
// Ownership: a MaterialPropertyBlock owns its native sheet (m_Ptr) and a ComputeBuffer its native
// buffer; Dispose (and Release) gives it back and removes the object from finalisation. A
// ComputeBuffer that is only collected logs one warning and its finaliser releases the native buffer
// as well. Finalizers run on the main thread (the engine runs them once per frame).
//
// The natives of Material, Shader and ComputeShader are the engine's scripting bindings; a member whose
// native is not registered raises MissingMethodException naming its call at first use.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Shader;
struct ComputeBuffer;

enum class ComputeBufferType : std::int32_t
{
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    Constant = 8,
    Structured = 16,
    IndirectArguments = 256,
};
// A flag set passed through unchanged.
enum class MaterialGlobalIlluminationFlags : std::int32_t
{
    None = 0,
    RealtimeEmissive = 1,
    BakedEmissive = 2,
    EmissiveIsBlack = 4,
    AnyEmissive = 3,
};

// The property names of the main colour and the main texture.
inline constexpr const char* kMainColorProperty = "_Color";
inline constexpr const char* kMainTextureProperty = "_MainTex";

struct Material : Object
{
    SCRIPTING_OBJECT(Material, Object)
    // The managed constructors: the native material is made by the internal call.
    void ConstructWithShader(Shader* shader);
    void ConstructWithMaterial(Material* source);
    // Obsolete, the text is not used: "Creating materials from shader source string is no longer supported. Use
    // Shader assets instead."
    void ConstructWithString(scripting::String* contents);

    Shader* get_shader();
    void set_shader(Shader* value);
    std::int32_t get_renderQueue();
    void set_renderQueue(std::int32_t value);
    MaterialGlobalIlluminationFlags get_globalIlluminationFlags();
    void set_globalIlluminationFlags(MaterialGlobalIlluminationFlags value);
    std::int32_t get_passCount();
    bool SetPass(std::int32_t pass);
    void CopyPropertiesFromMaterial(Material* mat);
    void EnableKeyword(scripting::String* keyword);
    void DisableKeyword(scripting::String* keyword);
    scripting::Array* get_shaderKeywords(); // string[]
    void set_shaderKeywords(scripting::Array* value);
    bool HasProperty(std::int32_t nameID);
    bool HasProperty(scripting::String* name);

    Color get_color();
    void set_color(Color value);
    Texture* get_mainTexture();
    void set_mainTexture(Texture* value);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 value);
    void set_mainTextureScale(Vector2 value);

    void SetFloat(scripting::String* name, float value);
    void SetFloat(std::int32_t nameID, float value);
    void SetInt(scripting::String* name, std::int32_t value);
    void SetColor(scripting::String* name, Color value);
    void SetColor(std::int32_t nameID, Color value);
    void SetVector(scripting::String* name, Vector4 value);
    void SetVector(std::int32_t nameID, Vector4 value);
    void SetMatrix(std::int32_t nameID, Matrix4x4 value);
    void SetTexture(scripting::String* name, Texture* value);
    void SetTexture(std::int32_t nameID, Texture* value);
    float GetFloat(scripting::String* name);
    float GetFloat(std::int32_t nameID);
    Color GetColor(scripting::String* name);
    Color GetColor(std::int32_t nameID);
    Vector4 GetVector(scripting::String* name);
    Vector4 GetVector(std::int32_t nameID);
    Texture* GetTexture(scripting::String* name);
    Texture* GetTexture(std::int32_t nameID);
    void SetTextureOffset(scripting::String* name, Vector2 value);
    void SetTextureScale(scripting::String* name, Vector2 value);
    Vector2 GetTextureOffset(scripting::String* name);
    Vector2 GetTextureOffset(std::int32_t nameID);
    Vector2 GetTextureScale(scripting::String* name);
    Vector2 GetTextureScale(std::int32_t nameID);

    // The value-passing forms: a local copy whose address goes to the injected call.
    void SetColorImpl(std::int32_t nameID, Color value);
    void SetMatrixImpl(std::int32_t nameID, Matrix4x4 value);
    Color GetColorImpl(std::int32_t nameID);
    Vector4 GetTextureScaleAndOffsetImpl(std::int32_t nameID);
    void SetTextureOffsetImpl(std::int32_t nameID, Vector2 offset);
    void SetTextureScaleImpl(std::int32_t nameID, Vector2 scale);

    // A new material of the shader (or a copy of the source), as `new Material(...)`.
    static Material* New(Shader* shader);
    static Material* New(Material* source);
};

struct MaterialPropertyBlock : scripting::Object
{
    SCRIPTING_OBJECT(MaterialPropertyBlock, scripting::Object)
    void* m_Ptr; // the native property sheet; null once disposed

    void Construct();
    static MaterialPropertyBlock* New();
    // Clear(true): the native storage stays allocated for reuse.
    void Clear();
    void SetFloat(std::int32_t nameID, float value);
    void SetInt(std::int32_t nameID, std::int32_t value);
    // Vectors keep their own storage here, unlike Material.
    void SetVector(std::int32_t nameID, Vector4 value);
    void SetColor(std::int32_t nameID, Color value);
    void SetMatrix(std::int32_t nameID, Matrix4x4 value);
    void SetBuffer(std::int32_t nameID, ComputeBuffer* value);
    void SetTexture(scripting::String* name, Texture* value);
    void SetTexture(std::int32_t nameID, Texture* value);
    void Dispose();
    void Finalize();
};

struct Shader : Object
{
    SCRIPTING_OBJECT(Shader, Object)
    // Null when no shader has the name.
    static Shader* Find(scripting::String* name);
    std::int32_t get_maximumLOD();
    void set_maximumLOD(std::int32_t value);
    bool get_isSupported();
    static std::int32_t PropertyToID(scripting::String* name);
    static void SetGlobalFloat(std::int32_t nameID, float value);
};

struct ComputeShader : Object
{
    SCRIPTING_OBJECT(ComputeShader, Object)
    std::int32_t FindKernel(scripting::String* name);
    void GetKernelThreadGroupSizes(std::int32_t kernelIndex, std::uint32_t& x, std::uint32_t& y,
                                   std::uint32_t& z);
};

struct ComputeBuffer : scripting::Object
{
    SCRIPTING_OBJECT(ComputeBuffer, scripting::Object)
    void* m_Ptr; // the native buffer, written by InitBuffer; null once released

    // A count of 0 or less raises ArgumentException ("count") before the stride is looked at; then a
    // stride of 0 or less ("stride"). No native buffer is made then.
    void Construct(std::int32_t count, std::int32_t stride);
    void ConstructWithType(std::int32_t count, std::int32_t stride, ComputeBufferType type);
    static ComputeBuffer* New(std::int32_t count, std::int32_t stride,
                              ComputeBufferType type = ComputeBufferType::Default);

    std::int32_t get_count();
    // Both release the native buffer and remove the object from finalisation; a second call asks the
    // native side again, which does nothing for a released buffer.
    void Release();
    void Dispose();
    // The finaliser: Dispose(false), then the base finaliser.
    void Finalize();

    // disposing: the owner released it. Otherwise (the finaliser) a buffer still held logs one
    // warning. The native buffer is released in both cases and m_Ptr becomes null.
    void Dispose(bool disposing);
};

inline constexpr const char* kComputeBufferLeakWarning =
    "A ComputeBuffer was collected without Release or Dispose; its native buffer is released now. Release "
    "buffers when done with them.";
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ComputeBufferType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::MaterialGlobalIlluminationFlags)
