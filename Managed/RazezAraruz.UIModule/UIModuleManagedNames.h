#pragma once
// The managed names of the types the UI module's member tables name in their internal-call texts
// (ScriptingRuntime/ManagedTypeName.h): the module's own classes and enums, the core module's classes
// its calls take, and the enums its slots name while their members take the integer
// (RazezAraruz::UIModuleEnums). One line per type; forward declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Object;
struct Material;
struct Texture;
struct Canvas;
enum class RenderMode : std::int32_t;
enum class AdditionalCanvasShaderChannels : std::int32_t;

namespace UIModuleEnums
{
SCRIPTING_MANAGED_ENUM(SampleType, std::int32_t)
} // namespace UIModuleEnums
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Object)
#define SCRIPTING_NAMED_RazezAraruz__Object
SCRIPTING_MANAGED_NAME(RazezAraruz::Object, "RazezAraruz.Object")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Material)
#define SCRIPTING_NAMED_RazezAraruz__Material
SCRIPTING_MANAGED_NAME(RazezAraruz::Material, "RazezAraruz.Material")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture)
#define SCRIPTING_NAMED_RazezAraruz__Texture
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture, "RazezAraruz.Texture")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Canvas)
#define SCRIPTING_NAMED_RazezAraruz__Canvas
SCRIPTING_MANAGED_NAME(RazezAraruz::Canvas, "RazezAraruz.Canvas")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RenderMode)
#define SCRIPTING_NAMED_RazezAraruz__RenderMode
SCRIPTING_MANAGED_NAME(RazezAraruz::RenderMode, "RazezAraruz.RenderMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__AdditionalCanvasShaderChannels)
#define SCRIPTING_NAMED_RazezAraruz__AdditionalCanvasShaderChannels
SCRIPTING_MANAGED_NAME(RazezAraruz::AdditionalCanvasShaderChannels,
                       "RazezAraruz.AdditionalCanvasShaderChannels")
#endif

#if !defined(SCRIPTING_NAMED_RazezAraruz__UIModuleEnums__SampleType)
#define SCRIPTING_NAMED_RazezAraruz__UIModuleEnums__SampleType
SCRIPTING_MANAGED_NAME(RazezAraruz::UIModuleEnums::SampleType, "RazezAraruz.UISystemProfilerApi/SampleType")
#endif
