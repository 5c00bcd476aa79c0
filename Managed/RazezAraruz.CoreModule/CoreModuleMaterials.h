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

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterial.members.inc"

    // string[]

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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterialPropertyBlock.members.inc"
    // the native property sheet; null once disposed

    static MaterialPropertyBlock* New();
};

struct Shader : Object
{
    SCRIPTING_OBJECT(Shader, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleShader.members.inc"
};

struct ComputeShader : Object
{
    SCRIPTING_OBJECT(ComputeShader, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeShader.members.inc"
};

struct ComputeBuffer : scripting::Object
{
    SCRIPTING_OBJECT(ComputeBuffer, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeBuffer.members.inc"
    // the native buffer, written by InitBuffer; null once released

    static ComputeBuffer* New(std::int32_t count, std::int32_t stride,
                              ComputeBufferType type = ComputeBufferType::Default);
};

inline constexpr const char* kComputeBufferLeakWarning =
    "A ComputeBuffer was collected without Release or Dispose; its native buffer is released now. Release "
    "buffers when done with them.";
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ComputeBufferType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::MaterialGlobalIlluminationFlags)
