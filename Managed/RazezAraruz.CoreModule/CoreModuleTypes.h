#pragma once
// The names of the managed core module that many units pass around without needing the classes: the
// module's file names, forward declarations of its engine classes and value types, the small enums
// their members take, and the class-record accessors of the value types and enums. Cheap to include:
// no class definition, no runtime header beyond the layout constants. The classes are in their
// family's header (CoreModuleObject.h, CoreModuleGameObject.h, CoreModuleMonoBehaviour.h,
// CoreModuleTransform.h, CoreModuleCoroutines.h, CoreModuleTextures.h, CoreModuleDurezException.h),
// the value types in CoreModuleVectors.h and CoreModuleRecords.h; CoreModule.h includes them all.

#include <cstddef>
#include <cstdint>

#include "ScriptingRuntime/RuntimeLayout.h"

namespace scripting
{
struct ClassRecord;
template <class T>
struct ManagedClassOf;
} // namespace scripting

namespace RazezAraruz
{
inline constexpr const char* kCoreModuleFileName = "RazezAraruz.CoreModule.dll";
inline constexpr const char* kEngineImageFileName = "RazezAraruz.dll";

// The engine classes (managed reference types).
struct Object;
struct Component;
struct Behaviour;
struct MonoBehaviour;
struct ScriptableObject;
struct GameObject;
struct Transform;
struct Texture;
struct RenderTexture;
struct Texture2D;
struct Sprite;
struct DurezException;
struct YieldInstruction;
struct WaitForSeconds;
struct WaitForFixedUpdate;
struct WaitForEndOfFrame;
struct Coroutine;
struct AsyncOperation;
struct CustomYieldInstruction;
struct WaitForSecondsRealtime;
// Rendering and curves (CoreModuleMaterials.h, CoreModuleRenderers.h, CoreModuleCurves.h).
struct Material;
struct Renderer;
struct SpriteRenderer;
struct AnimationCurve;
struct Gradient;

// The value types (CoreModuleVectors.h, CoreModuleRecords.h).
struct Vector2;
struct Vector3;
struct Vector4;
struct Vector2Int;
struct Vector3Int;
struct Quaternion;
struct Matrix4x4;
struct Color;
struct Color32;
struct Rect;
struct RectInt;
struct Bounds;
struct BoundsInt;
struct LayerMask;
struct PropertyName;
struct Keyframe;

// The managed HideFlags values, passed to the engine unchanged (it keeps the low 7 bits).
enum class HideFlags : std::int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// The managed PrimitiveType values (the engine creates nothing for any other value).
enum class PrimitiveType : std::int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

// The managed SendMessageOptions values. The engine sends the same way for both: a missing receiver
// is never an error.
enum class SendMessageOptions : std::int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The space of Rotate and Translate: 1 is the transform's own; every other value means world space.
enum class Space : std::int32_t
{
    World = 0,
    Self = 1,
};

// Where RazezAraruz.Object keeps m_CachedPtr. Assumes the kit's layout: the header, then the first field.
inline constexpr std::size_t kCachedPtrOffset = scripting::kFirstFieldOffset;
} // namespace RazezAraruz

// The class records of the value types (registered in CoreModuleVectors.cpp and CoreModuleRecords.cpp).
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

// RazezAraruz.Space (registered in CoreModuleTransform.cpp), HideFlags (CoreModuleObject.cpp),
// PrimitiveType and SendMessageOptions (CoreModuleGameObject.cpp).
template <>
struct scripting::ManagedClassOf<RazezAraruz::Space>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::HideFlags>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::PrimitiveType>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::SendMessageOptions>
{
    static ::scripting::ClassRecord* Get();
};
