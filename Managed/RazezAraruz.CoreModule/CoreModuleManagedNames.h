#pragma once
// The managed names of the core module's types as internal-call signature texts spell them
// (ScriptingRuntime/ManagedTypeName.h), and the enums its slots name while their members take the
// integer (RazezAraruz::Enums). One line per type, so a member table's row never spells a text; a
// type a row uses without a name here is a compile error at that row. Forward declarations only.

#include <cstdint>

#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
struct RenderSettings;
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
enum class RenderTextureFormat : std::int32_t;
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
enum class LogType : std::int32_t;
enum class MaterialGlobalIlluminationFlags : std::int32_t;
namespace Rendering
{
struct AsyncGPUReadbackRequest;
struct CommandBuffer;
enum class CameraEvent : std::int32_t;
} // namespace Rendering
namespace SceneManagement
{
struct Scene;
} // namespace SceneManagement

// Integers the managed side types as these enums.
namespace Enums
{
SCRIPTING_MANAGED_ENUM(CameraClearFlags, std::int32_t)
SCRIPTING_MANAGED_ENUM(CameraType, std::int32_t)
SCRIPTING_MANAGED_ENUM(DepthTextureMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(FormatUsage, std::int32_t)
SCRIPTING_MANAGED_ENUM(GraphicsFormat, std::int32_t)
SCRIPTING_MANAGED_ENUM(MonoOrStereoscopicEye, std::int32_t)
SCRIPTING_MANAGED_ENUM(OpaqueSortMode, std::int32_t)
SCRIPTING_MANAGED_ENUM(RenderingPath, std::int32_t)
SCRIPTING_MANAGED_ENUM(StereoTargetEyeMask, std::int32_t)
SCRIPTING_MANAGED_ENUM(StereoscopicEye, std::int32_t)
SCRIPTING_MANAGED_ENUM(TransparencySortMode, std::int32_t)
} // namespace Enums
} // namespace RazezAraruz

SCRIPTING_MANAGED_NAME(RazezAraruz::Camera, "RazezAraruz.Camera")
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderSettings, "RazezAraruz.RenderSettings")
SCRIPTING_MANAGED_NAME(RazezAraruz::Color, "RazezAraruz.Color")
SCRIPTING_MANAGED_NAME(RazezAraruz::GameObject, "RazezAraruz.GameObject")
SCRIPTING_MANAGED_NAME(RazezAraruz::GUIElement, "RazezAraruz.GUIElement")
SCRIPTING_MANAGED_NAME(RazezAraruz::GUILayer, "RazezAraruz.GUILayer")
SCRIPTING_MANAGED_NAME(RazezAraruz::Matrix4x4, "RazezAraruz.Matrix4x4")
SCRIPTING_MANAGED_NAME(RazezAraruz::Mesh, "RazezAraruz.Mesh")
SCRIPTING_MANAGED_NAME(RazezAraruz::Ray, "RazezAraruz.Ray")
SCRIPTING_MANAGED_NAME(RazezAraruz::Rect, "RazezAraruz.Rect")
SCRIPTING_MANAGED_NAME(RazezAraruz::RectTransform, "RazezAraruz.RectTransform")
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTexture, "RazezAraruz.RenderTexture")
SCRIPTING_MANAGED_NAME(RazezAraruz::Shader, "RazezAraruz.Shader")
SCRIPTING_MANAGED_NAME(RazezAraruz::Transform, "RazezAraruz.Transform")
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector2, "RazezAraruz.Vector2")
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector3, "RazezAraruz.Vector3")
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureFormat, "RazezAraruz.RenderTextureFormat")
SCRIPTING_MANAGED_NAME(RazezAraruz::TextureFormat, "RazezAraruz.TextureFormat")
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::CommandBuffer, "RazezAraruz.Rendering.CommandBuffer")
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::CameraEvent, "RazezAraruz.Rendering.CameraEvent")

SCRIPTING_MANAGED_NAME(RazezAraruz::BoneWeight, "RazezAraruz.BoneWeight")
SCRIPTING_MANAGED_NAME(RazezAraruz::Bounds, "RazezAraruz.Bounds")
SCRIPTING_MANAGED_NAME(RazezAraruz::Color32, "RazezAraruz.Color32")
SCRIPTING_MANAGED_NAME(RazezAraruz::ComputeBuffer, "RazezAraruz.ComputeBuffer")
SCRIPTING_MANAGED_NAME(RazezAraruz::Coroutine, "RazezAraruz.Coroutine")
SCRIPTING_MANAGED_NAME(RazezAraruz::Cubemap, "RazezAraruz.Cubemap")
SCRIPTING_MANAGED_NAME(RazezAraruz::CubemapArray, "RazezAraruz.CubemapArray")
SCRIPTING_MANAGED_NAME(RazezAraruz::Flare, "RazezAraruz.Flare")
SCRIPTING_MANAGED_NAME(RazezAraruz::FrustumPlanes, "RazezAraruz.FrustumPlanes")
SCRIPTING_MANAGED_NAME(RazezAraruz::Gradient, "RazezAraruz.Gradient")
SCRIPTING_MANAGED_NAME(RazezAraruz::GradientAlphaKey, "RazezAraruz.GradientAlphaKey")
SCRIPTING_MANAGED_NAME(RazezAraruz::GradientColorKey, "RazezAraruz.GradientColorKey")
SCRIPTING_MANAGED_NAME(RazezAraruz::Keyframe, "RazezAraruz.Keyframe")
SCRIPTING_MANAGED_NAME(RazezAraruz::MonoBehaviour, "RazezAraruz.MonoBehaviour")
SCRIPTING_MANAGED_NAME(RazezAraruz::PropertyName, "RazezAraruz.PropertyName")
SCRIPTING_MANAGED_NAME(RazezAraruz::Quaternion, "RazezAraruz.Quaternion")
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderBuffer, "RazezAraruz.RenderBuffer")
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderTextureDescriptor, "RazezAraruz.RenderTextureDescriptor")
SCRIPTING_MANAGED_NAME(RazezAraruz::Resolution, "RazezAraruz.Resolution")
SCRIPTING_MANAGED_NAME(RazezAraruz::ScriptableObject, "RazezAraruz.ScriptableObject")
SCRIPTING_MANAGED_NAME(RazezAraruz::Sprite, "RazezAraruz.Sprite")
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture2D, "RazezAraruz.Texture2D")
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture2DArray, "RazezAraruz.Texture2DArray")
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture3D, "RazezAraruz.Texture3D")
SCRIPTING_MANAGED_NAME(RazezAraruz::Touch, "RazezAraruz.Touch")
SCRIPTING_MANAGED_NAME(RazezAraruz::Vector4, "RazezAraruz.Vector4")
SCRIPTING_MANAGED_NAME(RazezAraruz::LogType, "RazezAraruz.LogType")
SCRIPTING_MANAGED_NAME(RazezAraruz::MaterialGlobalIlluminationFlags,
                       "RazezAraruz.MaterialGlobalIlluminationFlags")
SCRIPTING_MANAGED_NAME(RazezAraruz::Rendering::AsyncGPUReadbackRequest,
                       "RazezAraruz.Rendering.AsyncGPUReadbackRequest")
SCRIPTING_MANAGED_NAME(RazezAraruz::SceneManagement::Scene, "RazezAraruz.SceneManagement.Scene")

SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::CameraClearFlags, "RazezAraruz.CameraClearFlags")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::CameraType, "RazezAraruz.CameraType")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::DepthTextureMode, "RazezAraruz.DepthTextureMode")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::FormatUsage, "RazezAraruz.Experimental.Rendering.FormatUsage")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::GraphicsFormat,
                       "RazezAraruz.Experimental.Rendering.GraphicsFormat")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::MonoOrStereoscopicEye, "RazezAraruz.Camera/MonoOrStereoscopicEye")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::OpaqueSortMode, "RazezAraruz.Rendering.OpaqueSortMode")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::RenderingPath, "RazezAraruz.RenderingPath")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::StereoTargetEyeMask, "RazezAraruz.StereoTargetEyeMask")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::StereoscopicEye, "RazezAraruz.Camera/StereoscopicEye")
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::TransparencySortMode, "RazezAraruz.TransparencySortMode")
