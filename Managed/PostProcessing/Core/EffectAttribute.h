#pragma once
// Vantorel.Post.EffectAttribute ("PostProcessing.dll"): the class attribute that ties an effect's
// settings type to its renderer type, with the injection point a custom effect runs at, its menu
// text, whether it runs for scene-view cameras, and whether it is one of the stack's own (built-in
// effects are never listed in the custom orders). InjectionPoint: AfterOpaque 0, BeforeBuiltins 1,
// AfterBuiltins 2.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
enum class InjectionPoint : std::int32_t
{
    AfterOpaque = 0,
    BeforeBuiltins = 1,
    AfterBuiltins = 2,
};

// The stack's own effects: menu text and whether each runs for scene-view cameras.
struct BuiltinEffectEntry
{
    const char* menuItem;
    bool allowInSceneView;
};
inline constexpr BuiltinEffectEntry kBuiltinEffects[] = {{"Durez/Ambient Occlusion", true},
                                                         {"Durez/Auto Exposure", true},
                                                         {"Durez/Bloom", true},
                                                         {"Durez/Chromatic Aberration", true},
                                                         {"Durez/Color Grading", true},
                                                         {"Durez/Depth of Field", false},
                                                         {"Durez/Grain", true},
                                                         {"Durez/Lens Distortion", true},
                                                         {"Durez/Motion Blur", false},
                                                         {"Durez/Screen-space reflections", true},
                                                         {"Durez/Vignette", true}};

struct EffectAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(EffectAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Core/EffectAttribute.members.inc"
};
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::InjectionPoint)
