#pragma once
// The managed core module, "RazezAraruz.CoreModule.dll": the engine's base classes as managed
// classes (Object, Component, Behaviour, MonoBehaviour, ScriptableObject, GameObject, Transform,
// DurezException) and, in CoreModuleClasses.cpp and PlayerLoopTypes.cpp, every class and method
// the engine's core class table requires, so that table resolves without an error line. The image
// "RazezAraruz.dll" (assembly index 0) is declared here without classes.
//
// The bodies are the least ones: methods that answer give the neutral answer (no attributes,
// execution order 0, quitting allowed), notifications do nothing, and exception text carries no
// stack trace. The managed layer fills them in place.
//
// Linking: the classes register themselves from static initialisers, so a program takes the whole
// module: link the area's closure (`engine_link_areas(<target> ManagedCoreModule)`, an OBJECT
// library) rather than an archive of it, or the linker drops the registrars. A program that links it
// must not register classes of its own under the same names in "RazezAraruz.CoreModule.dll".
//
// Threads: registration runs before main; the managed methods run on attached threads.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace RazezAraruz
{
inline constexpr const char* kCoreModuleFileName = "RazezAraruz.CoreModule.dll";
inline constexpr const char* kEngineImageFileName = "RazezAraruz.dll";

// RazezAraruz.Object: the wrapper of a native engine object. m_CachedPtr (the native object, or null
// once it is gone) is the first field, at the kit's first-field offset.
struct Object : scripting::Object
{
    SCRIPTING_OBJECT(Object, scripting::Object)
    void* m_CachedPtr;
};

struct Component : Object
{
    SCRIPTING_OBJECT(Component, Object)
};

struct Behaviour : Component
{
    SCRIPTING_OBJECT(Behaviour, Component)
};

struct MonoBehaviour : Behaviour
{
    SCRIPTING_OBJECT(MonoBehaviour, Behaviour)
};

struct ScriptableObject : Object
{
    SCRIPTING_OBJECT(ScriptableObject, Object)
};

struct GameObject : Object
{
    SCRIPTING_OBJECT(GameObject, Object)
};

// The texture classes (CoreModuleTextures.cpp); image-filter callbacks take RenderTextures.
struct Texture : Object
{
    SCRIPTING_OBJECT(Texture, Object)
};

struct RenderTexture : Texture
{
    SCRIPTING_OBJECT(RenderTexture, Texture)
};

struct Vector3;
struct Quaternion;
struct Matrix4x4;

// The members call their internal calls (CoreModuleTransform.cpp); a destroyed transform raises
// NullReferenceException from any of them.
struct Transform : Component
{
    SCRIPTING_OBJECT(Transform, Component)
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Transform* get_parent();
    void set_parent(Transform* parent);
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* get_root();
    std::int32_t get_childCount();
    Transform* GetChild(std::int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(std::int32_t index);
    bool IsChildOf(Transform* parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    void set_hierarchyCapacity(std::int32_t capacity);
    void Rotate(Vector3 axis, float degrees);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
};

// RazezAraruz.DurezException: the engine's own managed exception (message constructor).
struct DurezException : scripting::Exception
{
    SCRIPTING_OBJECT(DurezException, scripting::Exception)
};

// Engine value types: plain structures whose members lie in stream order, so a stored value is the
// memory image of the managed one (Matrix4x4 excepted: it holds column by column and streams row by
// row). Native code reads them at a field's address; the sizes are part of the managed layout.
struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
};
struct Vector4
{
    float x, y, z, w;
};
struct Vector2Int
{
    std::int32_t m_X, m_Y;
};
struct Vector3Int
{
    std::int32_t m_X, m_Y, m_Z;
};
struct Quaternion
{
    float x, y, z, w;
};
struct Color
{
    float r, g, b, a;
};
// One 32-bit value: red in the lowest byte, then green, blue and alpha.
struct Color32
{
    std::uint8_t r, g, b, a;
};
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;
};
struct RectInt
{
    std::int32_t m_XMin, m_YMin, m_Width, m_Height;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;
};
struct BoundsInt
{
    Vector3Int m_Position;
    Vector3Int m_Size;
};
// mRC is row R, column C; the members run column by column.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;
};
struct LayerMask
{
    std::int32_t m_Mask;
};
// The id of a name in the engine's name table; no characters are held.
struct PropertyName
{
    std::int32_t id;
};
// An animation-curve key (time, value, slopes, weighting).
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    std::int32_t m_WeightedMode;
    float m_InWeight;
    float m_OutWeight;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12);
static_assert(sizeof(Quaternion) == 16 && sizeof(Color) == 16 && sizeof(Color32) == 4);
static_assert(sizeof(Rect) == 16 && sizeof(RectInt) == 16);
static_assert(sizeof(Bounds) == 24 && sizeof(BoundsInt) == 24);
static_assert(sizeof(Matrix4x4) == 64 && sizeof(LayerMask) == 4 && sizeof(PropertyName) == 4);
static_assert(sizeof(Keyframe) == 28);

// The native record a RectOffset owns: four 32-bit integers in stream order.
struct RectOffsetRecord
{
    std::int32_t m_Left, m_Right, m_Top, m_Bottom;
};
static_assert(sizeof(RectOffsetRecord) == 16);

// RazezAraruz.RectOffset: m_Ptr is its record. The parameterless constructor points it at the record
// the object carries itself (collected with it, nothing to free); an offset belonging to a style
// (m_SourceStyle non-null) points into the style's record instead.
struct RectOffset : scripting::Object
{
    SCRIPTING_OBJECT(RectOffset, scripting::Object)
    RectOffsetRecord* m_Ptr;
    scripting::Object* m_SourceStyle;
    RectOffsetRecord m_Record;
    void Construct();
};

// Yield instructions and the coroutine classes (CoreModuleCoroutines.cpp). The engine reads their
// first fields at the kit's first-field offset (never by name): WaitForSeconds' seconds, the record
// pointer of Coroutine and the native operation of AsyncOperation.
struct YieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(YieldInstruction, scripting::Object)
};
struct WaitForSeconds : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForSeconds, YieldInstruction)
    float m_Seconds;
    void Construct(float seconds) { m_Seconds = seconds; }
};
struct WaitForFixedUpdate : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForFixedUpdate, YieldInstruction)
};
struct WaitForEndOfFrame : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForEndOfFrame, YieldInstruction)
};
// The engine's record of a running coroutine; released through the internal call
// "RazezAraruz.Coroutine::ReleaseCoroutine" when the object is finalised.
struct Coroutine : YieldInstruction
{
    SCRIPTING_OBJECT(Coroutine, YieldInstruction)
    void* m_Ptr;
    void Finalize();
};
// A native asynchronous operation (m_Ptr, a counted reference the engine holds for the wrapper).
struct AsyncOperation : YieldInstruction
{
    SCRIPTING_OBJECT(AsyncOperation, YieldInstruction)
    void* m_Ptr;
    void InvokeCompletionEvent() {}
};
// An IEnumerator that keeps a coroutine waiting while its keepWaiting (a virtual property that
// derived classes override) answers true; its Current is always null.
struct CustomYieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(CustomYieldInstruction, scripting::Object)
    bool MoveNext();
    scripting::Object* GetCurrent() { return nullptr; }
    void Reset() {}
};

// Assumes the kit's layout: the header, then the first field.
inline constexpr std::size_t kCachedPtrOffset = scripting::kFirstFieldOffset;
} // namespace RazezAraruz

// The class records of the value types (registered in CoreModuleValueTypes.cpp).
#define CORE_MODULE_DECLARE_VALUE_TYPE(Type)                                                                 \
    template <>                                                                                              \
    struct scripting::ManagedClassOf<RazezAraruz::Type>                                                      \
    {                                                                                                        \
        static ::scripting::ClassRecord* Get();                                                              \
    };
CORE_MODULE_DECLARE_VALUE_TYPE(Vector2)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector3)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector4)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector2Int)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector3Int)
CORE_MODULE_DECLARE_VALUE_TYPE(Quaternion)
CORE_MODULE_DECLARE_VALUE_TYPE(Color)
CORE_MODULE_DECLARE_VALUE_TYPE(Color32)
CORE_MODULE_DECLARE_VALUE_TYPE(Rect)
CORE_MODULE_DECLARE_VALUE_TYPE(RectInt)
CORE_MODULE_DECLARE_VALUE_TYPE(Bounds)
CORE_MODULE_DECLARE_VALUE_TYPE(BoundsInt)
CORE_MODULE_DECLARE_VALUE_TYPE(Matrix4x4)
CORE_MODULE_DECLARE_VALUE_TYPE(LayerMask)
CORE_MODULE_DECLARE_VALUE_TYPE(PropertyName)
CORE_MODULE_DECLARE_VALUE_TYPE(Keyframe)
#undef CORE_MODULE_DECLARE_VALUE_TYPE
