/*
 * Pairs C++ types with the exact type texts that internal-call signatures use, without needing a
 * single class definition. Each group works in two steps: a type is declared in its namespace,
 * then SCRIPTING_MANAGED_NAME, used at global scope, ties its fully qualified C++ name to a
 * managed text. Values that C++ members carry as plain integers go through types made by
 * SCRIPTING_MANAGED_ENUM in RazezAraruz::Enums instead. Each pairing sits behind a macro of its
 * own, so the first pairing seen in a translation unit wins and a later one is skipped.
 * Declarations must stay above the pairings that name them.
 */
#pragma once
// The managed names of the core module's types as internal-call signature texts spell them
// (ScriptingRuntime/ManagedTypeName.h), and the enums its slots name while their members take the
// integer (RazezAraruz::Enums). One line per type, so a member table's row never spells a text; a
// type a row uses without a name here is a compile error at that row. Forward declarations only.

#include <cstdint>

#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
// The types of this namespace stand for System types, so their texts cannot be worked out from the
// C++ name: scripting::Exception is paired with "System.Exception" further down. Declaring the
// struct again is harmless, as the logging header does for the same type, because repeated
// declarations of an incomplete struct all refer to one type.
struct Exception;
// The managed text adds a part the C++ name does not have: scripting::IEnumerator becomes
// "System.Collections.IEnumerator". Each pairing therefore spells out its text in full.
struct IEnumerator;
// Here even the last part of the name differs: scripting::SystemType is paired with "System.Type".
// Searching for the managed name alone will not find this declaration, so go through the pairing
// below.
struct SystemType;
} // namespace scripting

namespace RazezAraruz
{
// Camera is also the outer type in two enum texts below,
// "RazezAraruz.Camera/MonoOrStereoscopicEye" and "RazezAraruz.Camera/StereoscopicEye". C++ cannot
// declare a nested type of a struct that is still incomplete, so the C++ counterparts of those
// enums are separate types in RazezAraruz::Enums rather than members of Camera.
struct Camera;
struct RenderSettings;
// An incomplete struct is enough to form pointers and references, to serve as a template argument,
// and even to appear by value in a function's type. Calling or defining a function that passes it
// by value, taking its size or reading a field needs the full definition, so code that does so
// must include the header that defines the struct.
struct Color;
struct GameObject;
struct GUIElement;
struct GUILayer;
struct Matrix4x4;
struct Mesh;
struct Ray;
struct Rect;
struct RectTransform;
struct RenderTexture;
struct Shader;
struct Transform;
struct Vector2;
struct Vector3;
// An enum declared with its underlying type is already a complete type: it is four bytes wide here
// and can be passed by value, although its enumerators are not known. The full definition must
// repeat std::int32_t, because a translation unit that sees two different underlying types does
// not compile. A separate type of the same name exists in RazezAraruz::Enums, and both are paired
// with "RazezAraruz.RenderTextureFormat".
enum class RenderTextureFormat : std::int32_t;
// Like RenderTextureFormat, this name exists twice, here and in RazezAraruz::Enums. The two are
// distinct C++ types with one managed text, so which of them a member uses changes its C++
// signature but not the type text.
enum class TextureFormat : std::int32_t;
struct BoneWeight;
struct Bounds;
struct Color32;
struct ComputeBuffer;
struct Coroutine;
struct Cubemap;
struct CubemapArray;
struct Flare;
struct FrustumPlanes;
struct Gradient;
struct GradientAlphaKey;
struct GradientColorKey;
struct Keyframe;
struct MonoBehaviour;
struct PropertyName;
struct Quaternion;
struct RenderBuffer;
struct RenderTextureDescriptor;
struct Resolution;
struct ScriptableObject;
struct Sprite;
struct Texture2D;
struct Texture2DArray;
struct Texture3D;
struct Touch;
struct Vector4;
// The logging header defines this enum with the same underlying type and the values Error = 0 to
// Exception = 4. Both headers can be included in either order as long as the two agree on
// std::int32_t. Code that needs a value by name, such as LogType::Warning for 2, must include the
// logging header, since this declaration gives only the type.
enum class LogType : std::int32_t;
enum class HideFlags : std::int32_t;
enum class PrimitiveType : std::int32_t;
enum class SendMessageOptions : std::int32_t;
// Not the same type as scripting::Object, which the managed classes of the logging header derive
// from. Once this declaration is visible, an unqualified Object inside namespace RazezAraruz means
// this struct, so the runtime's base class has to be written with its namespace there.
struct Object;
// The underscore belongs to the managed name itself: the text below is
// "RazezAraruz.TouchScreenKeyboard_InternalConstructorHelperArguments", with no slash. This is one
// top-level type, unlike the two eye enums whose texts join an outer and an inner type with a
// slash. Replacing the underscore would name a different type.
struct TouchScreenKeyboard_InternalConstructorHelperArguments;
enum class MaterialGlobalIlluminationFlags : std::int32_t;
namespace Rendering
{
// For types in this namespace the C++ path and the managed path agree, so
// RazezAraruz::Rendering::AsyncGPUReadbackRequest becomes
// "RazezAraruz.Rendering.AsyncGPUReadbackRequest". The namespace is opened again near the end of
// the file for more types, and both blocks add to the same namespace.
struct AsyncGPUReadbackRequest;
struct CommandBuffer;
// CameraEvent is declared where the managed side has it, while LightEvent, whose text also begins
// with "RazezAraruz.Rendering.", is kept in RazezAraruz::Enums. The C++ namespace of an enum is
// thus no guide to its managed namespace; the pairing is what decides.
enum class CameraEvent : std::int32_t;
} // namespace Rendering
namespace SceneManagement
{
// The guard macro of a pairing repeats the whole C++ path with each double colon turned into two
// underscores. For this type that gives SCRIPTING_NAMED_RazezAraruz__SceneManagement__Scene, which
// keeps it apart from any type named Scene in another namespace.
struct Scene;
} // namespace SceneManagement
namespace Playables
{
// The pairings for this namespace stand near the very end of the file, after the rendering
// additions, not next to the other early groups. When a type is added or renamed here, its pairing
// has to be changed there as well.
struct PlayableGraph;
struct PlayableHandle;
struct PlayableOutputHandle;
// These three enums are declared in their own namespace, not in RazezAraruz::Enums, so a member
// can take the enum type itself as a parameter. The fixed underlying type makes that possible
// before the enumerators are known.
enum class PlayState : std::int32_t;
enum class PlayableTraversalMode : std::int32_t;
enum class DirectorUpdateMode : std::int32_t;
} // namespace Playables

// Integers the managed side types as these enums.
namespace Enums
{
// The macro is used inside the namespace and takes an unqualified name, so each type is created as
// RazezAraruz::Enums::Name; the pairings below then refer to it by that full path. The Enums part
// exists in C++ only and appears in no managed text: Enums::KeyCode becomes "RazezAraruz.KeyCode",
// Enums::OpaqueSortMode becomes "RazezAraruz.Rendering.OpaqueSortMode", and Enums::FormatUsage
// becomes "RazezAraruz.Experimental.Rendering.FormatUsage". A line added here does nothing for a
// signature until it also has a pairing.
SCRIPTING_MANAGED_ENUM(CameraClearFlags, std::int32_t)
SCRIPTING_MANAGED_ENUM(CameraType, std::int32_t)
SCRIPTING_MANAGED_ENUM(DepthTextureMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(EnabledOrientation, std::int32_t)
SCRIPTING_MANAGED_ENUM(FormatUsage, std::int32_t)
SCRIPTING_MANAGED_ENUM(GraphicsFormat, std::int32_t)
SCRIPTING_MANAGED_ENUM(GradientMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(IMECompositionMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(KeyCode, std::int32_t)
SCRIPTING_MANAGED_ENUM(MonoOrStereoscopicEye, std::int32_t)
SCRIPTING_MANAGED_ENUM(OpaqueSortMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(RenderingPath, std::int32_t)
SCRIPTING_MANAGED_ENUM(ScreenOrientation, std::int32_t)
SCRIPTING_MANAGED_ENUM(StereoTargetEyeMask, std::int32_t)
SCRIPTING_MANAGED_ENUM(StereoscopicEye, std::int32_t)
SCRIPTING_MANAGED_ENUM(TransparencySortMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(WrapMode, std::int32_t)
} // namespace Enums
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Camera)
#define SCRIPTING_NAMED_RazezAraruz__Camera
SCRIPTING_MANAGED_NAME(RazezAraruz::Camera, "RazezAraruz.Camera")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderSettings)
#define SCRIPTING_NAMED_RazezAraruz__RenderSettings
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderSettings, "RazezAraruz.RenderSettings")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Color)
#define SCRIPTING_NAMED_RazezAraruz__Color
SCRIPTING_MANAGED_NAME(RazezAraruz::Color, "RazezAraruz.Color")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GameObject)
#define SCRIPTING_NAMED_RazezAraruz__GameObject
SCRIPTING_MANAGED_NAME(RazezAraruz::GameObject, "RazezAraruz.GameObject")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GUIElement)
#define SCRIPTING_NAMED_RazezAraruz__GUIElement
SCRIPTING_MANAGED_NAME(RazezAraruz::GUIElement, "RazezAraruz.GUIElement")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GUILayer)
#define SCRIPTING_NAMED_RazezAraruz__GUILayer
SCRIPTING_MANAGED_NAME(RazezAraruz::GUILayer, "RazezAraruz.GUILayer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Matrix4x4)
#define SCRIPTING_NAMED_RazezAraruz__Matrix4x4
SCRIPTING_MANAGED_NAME(RazezAraruz::Matrix4x4, "RazezAraruz.Matrix4x4")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Mesh)
#define SCRIPTING_NAMED_RazezAraruz__Mesh
SCRIPTING_MANAGED_NAME(RazezAraruz::Mesh, "RazezAraruz.Mesh")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Ray)
#define SCRIPTING_NAMED_RazezAraruz__Ray
SCRIPTING_MANAGED_NAME(RazezAraruz::Ray, "RazezAraruz.Ray")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rect)
#define SCRIPTING_NAMED_RazezAraruz__Rect
SCRIPTING_MANAGED_NAME(RazezAraruz::Rect, "RazezAraruz.Rect")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RectTransform)
#define SCRIPTING_NAMED_RazezAraruz__RectTransform
SCRIPTING_MANAGED_NAME(RazezAraruz::RectTransform, "RazezAraruz.RectTransform")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderTexture)
#define SCRIPTING_NAMED_RazezAraruz__RenderTexture
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTexture, "RazezAraruz.RenderTexture")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Shader)
#define SCRIPTING_NAMED_RazezAraruz__Shader
SCRIPTING_MANAGED_NAME(RazezAraruz::Shader, "RazezAraruz.Shader")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Transform)
#define SCRIPTING_NAMED_RazezAraruz__Transform
SCRIPTING_MANAGED_NAME(RazezAraruz::Transform, "RazezAraruz.Transform")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Vector2)
#define SCRIPTING_NAMED_RazezAraruz__Vector2
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector2, "RazezAraruz.Vector2")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Vector3)
#define SCRIPTING_NAMED_RazezAraruz__Vector3
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector3, "RazezAraruz.Vector3")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderTextureFormat)
#define SCRIPTING_NAMED_RazezAraruz__RenderTextureFormat
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureFormat, "RazezAraruz.RenderTextureFormat")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__TextureFormat)
#define SCRIPTING_NAMED_RazezAraruz__TextureFormat
SCRIPTING_MANAGED_NAME(RazezAraruz::TextureFormat, "RazezAraruz.TextureFormat")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__CommandBuffer)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__CommandBuffer
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::CommandBuffer, "RazezAraruz.Rendering.CommandBuffer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__CameraEvent)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__CameraEvent
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::CameraEvent, "RazezAraruz.Rendering.CameraEvent")
#endif

#if !defined(SCRIPTING_NAMED_RazezAraruz__BoneWeight)
#define SCRIPTING_NAMED_RazezAraruz__BoneWeight
SCRIPTING_MANAGED_NAME(RazezAraruz::BoneWeight, "RazezAraruz.BoneWeight")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Bounds)
#define SCRIPTING_NAMED_RazezAraruz__Bounds
SCRIPTING_MANAGED_NAME(RazezAraruz::Bounds, "RazezAraruz.Bounds")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Color32)
#define SCRIPTING_NAMED_RazezAraruz__Color32
SCRIPTING_MANAGED_NAME(RazezAraruz::Color32, "RazezAraruz.Color32")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ComputeBuffer)
#define SCRIPTING_NAMED_RazezAraruz__ComputeBuffer
SCRIPTING_MANAGED_NAME(RazezAraruz::ComputeBuffer, "RazezAraruz.ComputeBuffer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Coroutine)
#define SCRIPTING_NAMED_RazezAraruz__Coroutine
SCRIPTING_MANAGED_NAME(RazezAraruz::Coroutine, "RazezAraruz.Coroutine")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Cubemap)
#define SCRIPTING_NAMED_RazezAraruz__Cubemap
SCRIPTING_MANAGED_NAME(RazezAraruz::Cubemap, "RazezAraruz.Cubemap")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__CubemapArray)
#define SCRIPTING_NAMED_RazezAraruz__CubemapArray
SCRIPTING_MANAGED_NAME(RazezAraruz::CubemapArray, "RazezAraruz.CubemapArray")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Flare)
#define SCRIPTING_NAMED_RazezAraruz__Flare
SCRIPTING_MANAGED_NAME(RazezAraruz::Flare, "RazezAraruz.Flare")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__FrustumPlanes)
#define SCRIPTING_NAMED_RazezAraruz__FrustumPlanes
SCRIPTING_MANAGED_NAME(RazezAraruz::FrustumPlanes, "RazezAraruz.FrustumPlanes")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Gradient)
#define SCRIPTING_NAMED_RazezAraruz__Gradient
SCRIPTING_MANAGED_NAME(RazezAraruz::Gradient, "RazezAraruz.Gradient")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GradientAlphaKey)
#define SCRIPTING_NAMED_RazezAraruz__GradientAlphaKey
SCRIPTING_MANAGED_NAME(RazezAraruz::GradientAlphaKey, "RazezAraruz.GradientAlphaKey")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GradientColorKey)
#define SCRIPTING_NAMED_RazezAraruz__GradientColorKey
SCRIPTING_MANAGED_NAME(RazezAraruz::GradientColorKey, "RazezAraruz.GradientColorKey")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Keyframe)
#define SCRIPTING_NAMED_RazezAraruz__Keyframe
SCRIPTING_MANAGED_NAME(RazezAraruz::Keyframe, "RazezAraruz.Keyframe")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MonoBehaviour)
#define SCRIPTING_NAMED_RazezAraruz__MonoBehaviour
SCRIPTING_MANAGED_NAME(RazezAraruz::MonoBehaviour, "RazezAraruz.MonoBehaviour")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PropertyName)
#define SCRIPTING_NAMED_RazezAraruz__PropertyName
SCRIPTING_MANAGED_NAME(RazezAraruz::PropertyName, "RazezAraruz.PropertyName")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Quaternion)
#define SCRIPTING_NAMED_RazezAraruz__Quaternion
SCRIPTING_MANAGED_NAME(RazezAraruz::Quaternion, "RazezAraruz.Quaternion")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderBuffer)
#define SCRIPTING_NAMED_RazezAraruz__RenderBuffer
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderBuffer, "RazezAraruz.RenderBuffer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderTextureDescriptor)
#define SCRIPTING_NAMED_RazezAraruz__RenderTextureDescriptor
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureDescriptor, "RazezAraruz.RenderTextureDescriptor")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Resolution)
#define SCRIPTING_NAMED_RazezAraruz__Resolution
SCRIPTING_MANAGED_NAME(RazezAraruz::Resolution, "RazezAraruz.Resolution")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ScriptableObject)
#define SCRIPTING_NAMED_RazezAraruz__ScriptableObject
SCRIPTING_MANAGED_NAME(RazezAraruz::ScriptableObject, "RazezAraruz.ScriptableObject")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Sprite)
#define SCRIPTING_NAMED_RazezAraruz__Sprite
SCRIPTING_MANAGED_NAME(RazezAraruz::Sprite, "RazezAraruz.Sprite")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture2D)
#define SCRIPTING_NAMED_RazezAraruz__Texture2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture2D, "RazezAraruz.Texture2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture2DArray)
#define SCRIPTING_NAMED_RazezAraruz__Texture2DArray
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture2DArray, "RazezAraruz.Texture2DArray")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture3D)
#define SCRIPTING_NAMED_RazezAraruz__Texture3D
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture3D, "RazezAraruz.Texture3D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Touch)
#define SCRIPTING_NAMED_RazezAraruz__Touch
SCRIPTING_MANAGED_NAME(RazezAraruz::Touch, "RazezAraruz.Touch")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Vector4)
#define SCRIPTING_NAMED_RazezAraruz__Vector4
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector4, "RazezAraruz.Vector4")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__LogType)
#define SCRIPTING_NAMED_RazezAraruz__LogType
SCRIPTING_MANAGED_NAME(RazezAraruz::LogType, "RazezAraruz.LogType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MaterialGlobalIlluminationFlags)
#define SCRIPTING_NAMED_RazezAraruz__MaterialGlobalIlluminationFlags
SCRIPTING_MANAGED_NAME(RazezAraruz::MaterialGlobalIlluminationFlags,
                       "RazezAraruz.MaterialGlobalIlluminationFlags")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__AsyncGPUReadbackRequest)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__AsyncGPUReadbackRequest
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::AsyncGPUReadbackRequest,
                       "RazezAraruz.Rendering.AsyncGPUReadbackRequest")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__SceneManagement__Scene)
#define SCRIPTING_NAMED_RazezAraruz__SceneManagement__Scene
SCRIPTING_MANAGED_NAME(RazezAraruz::SceneManagement::Scene, "RazezAraruz.SceneManagement.Scene")
#endif

#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__CameraClearFlags)
#define SCRIPTING_NAMED_RazezAraruz__Enums__CameraClearFlags
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::CameraClearFlags, "RazezAraruz.CameraClearFlags")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__CameraType)
#define SCRIPTING_NAMED_RazezAraruz__Enums__CameraType
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::CameraType, "RazezAraruz.CameraType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__DepthTextureMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__DepthTextureMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::DepthTextureMode, "RazezAraruz.DepthTextureMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__FormatUsage)
#define SCRIPTING_NAMED_RazezAraruz__Enums__FormatUsage
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::FormatUsage, "RazezAraruz.Experimental.Rendering.FormatUsage")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__GraphicsFormat)
#define SCRIPTING_NAMED_RazezAraruz__Enums__GraphicsFormat
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::GraphicsFormat,
                       "RazezAraruz.Experimental.Rendering.GraphicsFormat")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__MonoOrStereoscopicEye)
#define SCRIPTING_NAMED_RazezAraruz__Enums__MonoOrStereoscopicEye
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::MonoOrStereoscopicEye, "RazezAraruz.Camera/MonoOrStereoscopicEye")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__OpaqueSortMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__OpaqueSortMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::OpaqueSortMode, "RazezAraruz.Rendering.OpaqueSortMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__RenderingPath)
#define SCRIPTING_NAMED_RazezAraruz__Enums__RenderingPath
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::RenderingPath, "RazezAraruz.RenderingPath")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__StereoTargetEyeMask)
#define SCRIPTING_NAMED_RazezAraruz__Enums__StereoTargetEyeMask
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::StereoTargetEyeMask, "RazezAraruz.StereoTargetEyeMask")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__StereoscopicEye)
#define SCRIPTING_NAMED_RazezAraruz__Enums__StereoscopicEye
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::StereoscopicEye, "RazezAraruz.Camera/StereoscopicEye")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__TransparencySortMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__TransparencySortMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TransparencySortMode, "RazezAraruz.TransparencySortMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Object)
#define SCRIPTING_NAMED_RazezAraruz__Object
SCRIPTING_MANAGED_NAME(RazezAraruz::Object, "RazezAraruz.Object")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__HideFlags)
#define SCRIPTING_NAMED_RazezAraruz__HideFlags
SCRIPTING_MANAGED_NAME(RazezAraruz::HideFlags, "RazezAraruz.HideFlags")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__TouchScreenKeyboard_InternalConstructorHelperArguments)
#define SCRIPTING_NAMED_RazezAraruz__TouchScreenKeyboard_InternalConstructorHelperArguments
SCRIPTING_MANAGED_NAME(RazezAraruz::TouchScreenKeyboard_InternalConstructorHelperArguments,
                       "RazezAraruz.TouchScreenKeyboard_InternalConstructorHelperArguments")
#endif
#if !defined(SCRIPTING_NAMED_scripting__SystemType)
#define SCRIPTING_NAMED_scripting__SystemType
SCRIPTING_MANAGED_NAME(scripting::SystemType, "System.Type")
#endif
#if !defined(SCRIPTING_NAMED_scripting__Exception)
#define SCRIPTING_NAMED_scripting__Exception
SCRIPTING_MANAGED_NAME(scripting::Exception, "System.Exception")
#endif
#if !defined(SCRIPTING_NAMED_scripting__IEnumerator)
#define SCRIPTING_NAMED_scripting__IEnumerator
SCRIPTING_MANAGED_NAME(scripting::IEnumerator, "System.Collections.IEnumerator")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__EnabledOrientation)
#define SCRIPTING_NAMED_RazezAraruz__Enums__EnabledOrientation
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::EnabledOrientation, "RazezAraruz.EnabledOrientation")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__GradientMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__GradientMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::GradientMode, "RazezAraruz.GradientMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__IMECompositionMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__IMECompositionMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::IMECompositionMode, "RazezAraruz.IMECompositionMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__KeyCode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__KeyCode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::KeyCode, "RazezAraruz.KeyCode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__ScreenOrientation)
#define SCRIPTING_NAMED_RazezAraruz__Enums__ScreenOrientation
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::ScreenOrientation, "RazezAraruz.ScreenOrientation")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__WrapMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__WrapMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::WrapMode, "RazezAraruz.WrapMode")
#endif

// The rendering classes' own types their slots name.
namespace RazezAraruz
{
// Texture is declared on its own, with no link to Texture2D, Cubemap or RenderTexture. While these
// structs are incomplete the compiler knows of no inheritance between them, so converting a
// pointer from one to another needs the class definitions.
struct Texture;
struct Material;
// The C++ type sits in RazezAraruz, but its managed text is "RazezAraruzInternal.LightmapType".
// Changing that text to match the C++ namespace would make signatures name another type.
enum class LightmapType : std::int32_t;
enum class ComputeBufferType : std::int32_t;
namespace U2D
{
// U2D is a namespace on both sides, so the text joins it with a dot:
// "RazezAraruz.U2D.SpriteAtlas". A slash is used only where the managed type is nested inside
// another type.
struct SpriteAtlas;
} // namespace U2D
} // namespace RazezAraruz
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture)
#define SCRIPTING_NAMED_RazezAraruz__Texture
// The pairings sit outside the namespace block that was just closed, and that is why the type is
// written with its full path. A new group follows the same order: open the namespace, declare the
// type, close the namespace, then pair it at global scope.
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture, "RazezAraruz.Texture")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Material)
#define SCRIPTING_NAMED_RazezAraruz__Material
SCRIPTING_MANAGED_NAME(RazezAraruz::Material, "RazezAraruz.Material")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__LightmapType)
#define SCRIPTING_NAMED_RazezAraruz__LightmapType
SCRIPTING_MANAGED_NAME(RazezAraruz::LightmapType, "RazezAraruzInternal.LightmapType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ComputeBufferType)
#define SCRIPTING_NAMED_RazezAraruz__ComputeBufferType
SCRIPTING_MANAGED_NAME(RazezAraruz::ComputeBufferType, "RazezAraruz.ComputeBufferType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__U2D__SpriteAtlas)
#define SCRIPTING_NAMED_RazezAraruz__U2D__SpriteAtlas
SCRIPTING_MANAGED_NAME(RazezAraruz::U2D::SpriteAtlas, "RazezAraruz.U2D.SpriteAtlas")
#endif

// Enums the rendering classes' slots name.
namespace RazezAraruz::Enums
{
// RenderTextureFormat, TextureFormat and FilterMode in this list share their names with enums
// declared directly in RazezAraruz. Inside this namespace the unqualified name means the version
// made here, and the outer one needs its full path. The types do not convert to each other
// implicitly, yet both versions of a name carry the same managed text, so a change to one text has
// to be made in the other pairing too.
SCRIPTING_MANAGED_ENUM(AnisotropicFiltering, std::int32_t)
SCRIPTING_MANAGED_ENUM(FilterMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(RenderTextureFormat, std::int32_t)
SCRIPTING_MANAGED_ENUM(TextureCreationFlags, std::int32_t)
SCRIPTING_MANAGED_ENUM(TextureDimension, std::int32_t)
SCRIPTING_MANAGED_ENUM(TextureFormat, std::int32_t)
SCRIPTING_MANAGED_ENUM(TextureWrapMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(LightEvent, std::int32_t)
SCRIPTING_MANAGED_ENUM(LightRenderMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(LightShadowResolution, std::int32_t)
SCRIPTING_MANAGED_ENUM(LightShadows, std::int32_t)
SCRIPTING_MANAGED_ENUM(LightType, std::int32_t)
SCRIPTING_MANAGED_ENUM(ShadowMapPass, std::int32_t)
SCRIPTING_MANAGED_ENUM(CubemapFace, std::int32_t)
SCRIPTING_MANAGED_ENUM(SpriteMeshType, std::int32_t)
SCRIPTING_MANAGED_ENUM(BuiltinShaderType, std::int32_t)
} // namespace RazezAraruz::Enums
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__BuiltinShaderType)
#define SCRIPTING_NAMED_RazezAraruz__Enums__BuiltinShaderType
// The pairings of this group do not follow the order of the declarations above, and nothing
// depends on that order. Every enum in the list does need its own block, so after adding one,
// check for its pairing by name rather than by position. The C++ path again differs from the text:
// Enums::BuiltinShaderType is paired with "RazezAraruz.Rendering.BuiltinShaderType".
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::BuiltinShaderType, "RazezAraruz.Rendering.BuiltinShaderType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__SpriteMeshType)
#define SCRIPTING_NAMED_RazezAraruz__Enums__SpriteMeshType
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::SpriteMeshType, "RazezAraruz.SpriteMeshType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__CubemapFace)
#define SCRIPTING_NAMED_RazezAraruz__Enums__CubemapFace
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::CubemapFace, "RazezAraruz.CubemapFace")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__LightEvent)
#define SCRIPTING_NAMED_RazezAraruz__Enums__LightEvent
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::LightEvent, "RazezAraruz.Rendering.LightEvent")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__LightRenderMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__LightRenderMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::LightRenderMode, "RazezAraruz.LightRenderMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__LightShadowResolution)
#define SCRIPTING_NAMED_RazezAraruz__Enums__LightShadowResolution
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::LightShadowResolution,
                       "RazezAraruz.Rendering.LightShadowResolution")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__LightShadows)
#define SCRIPTING_NAMED_RazezAraruz__Enums__LightShadows
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::LightShadows, "RazezAraruz.LightShadows")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__LightType)
#define SCRIPTING_NAMED_RazezAraruz__Enums__LightType
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::LightType, "RazezAraruz.LightType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__ShadowMapPass)
#define SCRIPTING_NAMED_RazezAraruz__Enums__ShadowMapPass
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::ShadowMapPass, "RazezAraruz.Rendering.ShadowMapPass")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__AnisotropicFiltering)
#define SCRIPTING_NAMED_RazezAraruz__Enums__AnisotropicFiltering
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::AnisotropicFiltering, "RazezAraruz.AnisotropicFiltering")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__FilterMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__FilterMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::FilterMode, "RazezAraruz.FilterMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__RenderTextureFormat)
#define SCRIPTING_NAMED_RazezAraruz__Enums__RenderTextureFormat
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::RenderTextureFormat, "RazezAraruz.RenderTextureFormat")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__TextureCreationFlags)
#define SCRIPTING_NAMED_RazezAraruz__Enums__TextureCreationFlags
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TextureCreationFlags,
                       "RazezAraruz.Experimental.Rendering.TextureCreationFlags")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__TextureDimension)
#define SCRIPTING_NAMED_RazezAraruz__Enums__TextureDimension
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TextureDimension, "RazezAraruz.Rendering.TextureDimension")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__TextureFormat)
#define SCRIPTING_NAMED_RazezAraruz__Enums__TextureFormat
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TextureFormat, "RazezAraruz.TextureFormat")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__TextureWrapMode)
#define SCRIPTING_NAMED_RazezAraruz__Enums__TextureWrapMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TextureWrapMode, "RazezAraruz.TextureWrapMode")
#endif
#if !defined(SCRIPTING_NAMED_scripting__Array)
#define SCRIPTING_NAMED_scripting__Array
namespace scripting
{
// Unlike the other types of this header, Array is declared inside its guard. If the macro is
// already defined, both this declaration and the pairing are skipped, so whoever defines
// SCRIPTING_NAMED_scripting__Array first must also have declared scripting::Array. Otherwise later
// uses of the type do not compile.
struct Array;
}
// The text names the general "System.Array", not an array of some element type. The namespace has
// to be closed before this line, as the pairings are made at global scope.
SCRIPTING_MANAGED_NAME(scripting::Array, "System.Array")
#endif
namespace RazezAraruz
{
// A type separate from RenderTexture, with a text of its own. As long as both are only declared, a
// pointer to one cannot be passed where the other is expected, whatever their definitions may say.
struct CustomRenderTexture;
struct CustomRenderTextureUpdateZone;
struct ComputeShader;
// The counterpart of Enums::FilterMode, declared earlier in this file. Their guards differ,
// SCRIPTING_NAMED_RazezAraruz__FilterMode against SCRIPTING_NAMED_RazezAraruz__Enums__FilterMode,
// because a guard follows the C++ path and not the managed text. Both pairings therefore take
// effect side by side, each for its own C++ type.
enum class FilterMode : std::int32_t;
enum class RenderTextureMemoryless : std::int32_t;
enum class RenderTextureReadWrite : std::int32_t;
struct MaterialPropertyBlock;
enum class MotionVectorGenerationMode : std::int32_t;
enum class SkinQuality : std::int32_t;
enum class LineTextureMode : std::int32_t;
enum class LineAlignment : std::int32_t;
} // namespace RazezAraruz
namespace RazezAraruz::Rendering
{
// Reopens the namespace that already holds CommandBuffer and CameraEvent. As with the earlier
// enums, the definition elsewhere must keep std::int32_t and stay a scoped enum, since a plain
// enum of the same name would conflict with this declaration.
enum class ShadowCastingMode : std::int32_t;
enum class LightProbeUsage : std::int32_t;
enum class ReflectionProbeUsage : std::int32_t;
// The one struct in this block, and so the only type here that stays incomplete. The enums around
// it can be passed by value at once, but a call that passes a RenderTargetIdentifier by value
// needs its definition.
struct RenderTargetIdentifier;
// The load and store actions are two distinct scoped enums, so swapping them in a call does not
// compile. Had the members taken plain integers, the compiler would accept the wrong order.
enum class RenderBufferLoadAction : std::int32_t;
enum class RenderBufferStoreAction : std::int32_t;
} // namespace RazezAraruz::Rendering
#if !defined(SCRIPTING_NAMED_RazezAraruz__CustomRenderTexture)
#define SCRIPTING_NAMED_RazezAraruz__CustomRenderTexture
// The remaining pairings cover the types declared just above and, after them, types declared much
// earlier: the Playables group, PrimitiveType and SendMessageOptions. With these last blocks, each
// type declared in this header has its managed text, and a new declaration should keep that so.
SCRIPTING_MANAGED_NAME(RazezAraruz::CustomRenderTexture, "RazezAraruz.CustomRenderTexture")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__CustomRenderTextureUpdateZone)
#define SCRIPTING_NAMED_RazezAraruz__CustomRenderTextureUpdateZone
SCRIPTING_MANAGED_NAME(RazezAraruz::CustomRenderTextureUpdateZone,
                       "RazezAraruz.CustomRenderTextureUpdateZone")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ComputeShader)
#define SCRIPTING_NAMED_RazezAraruz__ComputeShader
SCRIPTING_MANAGED_NAME(RazezAraruz::ComputeShader, "RazezAraruz.ComputeShader")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__FilterMode)
#define SCRIPTING_NAMED_RazezAraruz__FilterMode
SCRIPTING_MANAGED_NAME(RazezAraruz::FilterMode, "RazezAraruz.FilterMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderTextureMemoryless)
#define SCRIPTING_NAMED_RazezAraruz__RenderTextureMemoryless
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureMemoryless, "RazezAraruz.RenderTextureMemoryless")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderTextureReadWrite)
#define SCRIPTING_NAMED_RazezAraruz__RenderTextureReadWrite
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureReadWrite, "RazezAraruz.RenderTextureReadWrite")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MaterialPropertyBlock)
#define SCRIPTING_NAMED_RazezAraruz__MaterialPropertyBlock
SCRIPTING_MANAGED_NAME(RazezAraruz::MaterialPropertyBlock, "RazezAraruz.MaterialPropertyBlock")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__RenderTargetIdentifier)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__RenderTargetIdentifier
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::RenderTargetIdentifier,
                       "RazezAraruz.Rendering.RenderTargetIdentifier")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__RenderBufferLoadAction)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__RenderBufferLoadAction
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::RenderBufferLoadAction,
                       "RazezAraruz.Rendering.RenderBufferLoadAction")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__RenderBufferStoreAction)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__RenderBufferStoreAction
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::RenderBufferStoreAction,
                       "RazezAraruz.Rendering.RenderBufferStoreAction")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MotionVectorGenerationMode)
#define SCRIPTING_NAMED_RazezAraruz__MotionVectorGenerationMode
SCRIPTING_MANAGED_NAME(RazezAraruz::MotionVectorGenerationMode, "RazezAraruz.MotionVectorGenerationMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__SkinQuality)
#define SCRIPTING_NAMED_RazezAraruz__SkinQuality
SCRIPTING_MANAGED_NAME(RazezAraruz::SkinQuality, "RazezAraruz.SkinQuality")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__LineTextureMode)
#define SCRIPTING_NAMED_RazezAraruz__LineTextureMode
SCRIPTING_MANAGED_NAME(RazezAraruz::LineTextureMode, "RazezAraruz.LineTextureMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__LineAlignment)
#define SCRIPTING_NAMED_RazezAraruz__LineAlignment
SCRIPTING_MANAGED_NAME(RazezAraruz::LineAlignment, "RazezAraruz.LineAlignment")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__ShadowCastingMode)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__ShadowCastingMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::ShadowCastingMode, "RazezAraruz.Rendering.ShadowCastingMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__LightProbeUsage)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__LightProbeUsage
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::LightProbeUsage, "RazezAraruz.Rendering.LightProbeUsage")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rendering__ReflectionProbeUsage)
#define SCRIPTING_NAMED_RazezAraruz__Rendering__ReflectionProbeUsage
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::ReflectionProbeUsage,
                       "RazezAraruz.Rendering.ReflectionProbeUsage")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__PlayableGraph)
#define SCRIPTING_NAMED_RazezAraruz__Playables__PlayableGraph
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::PlayableGraph, "RazezAraruz.Playables.PlayableGraph")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__PlayableHandle)
#define SCRIPTING_NAMED_RazezAraruz__Playables__PlayableHandle
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::PlayableHandle, "RazezAraruz.Playables.PlayableHandle")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__PlayableOutputHandle)
#define SCRIPTING_NAMED_RazezAraruz__Playables__PlayableOutputHandle
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::PlayableOutputHandle,
                       "RazezAraruz.Playables.PlayableOutputHandle")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__PlayState)
#define SCRIPTING_NAMED_RazezAraruz__Playables__PlayState
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::PlayState, "RazezAraruz.Playables.PlayState")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__PlayableTraversalMode)
#define SCRIPTING_NAMED_RazezAraruz__Playables__PlayableTraversalMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::PlayableTraversalMode,
                       "RazezAraruz.Playables.PlayableTraversalMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Playables__DirectorUpdateMode)
#define SCRIPTING_NAMED_RazezAraruz__Playables__DirectorUpdateMode
SCRIPTING_MANAGED_NAME(RazezAraruz::Playables::DirectorUpdateMode, "RazezAraruz.Playables.DirectorUpdateMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PrimitiveType)
#define SCRIPTING_NAMED_RazezAraruz__PrimitiveType
SCRIPTING_MANAGED_NAME(RazezAraruz::PrimitiveType, "RazezAraruz.PrimitiveType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__SendMessageOptions)
#define SCRIPTING_NAMED_RazezAraruz__SendMessageOptions
SCRIPTING_MANAGED_NAME(RazezAraruz::SendMessageOptions, "RazezAraruz.SendMessageOptions")
#endif
