#include "Managed/PostProcessing/Core/EffectAttribute.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
void EffectAttribute::Construct(scripting::SystemType* rendererType, InjectionPoint point,
                                scripting::String* menu, bool sceneView)
{
    renderer = rendererType;
    injectionPoint = point;
    menuItem = menu;
    allowInSceneView = sceneView;
    builtin = false;
}

void EffectAttribute::ConstructBuiltin(scripting::SystemType* rendererType, scripting::String* menu,
                                       bool sceneView)
{
    renderer = rendererType;
    injectionPoint = InjectionPoint::AfterOpaque;
    menuItem = menu;
    allowInSceneView = sceneView;
    builtin = true;
}

#define SCRIPTING_MEMBERS_DEFINE EffectAttribute
#include "Managed/PostProcessing/Core/EffectAttribute.members.inc"
} // namespace Vantorel::Post

SCRIPTING_VALUE_TYPE(Vantorel::Post::InjectionPoint, Vantorel::Post::kPostProcessingNamespace,
                     "InjectionPoint", Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("AfterOpaque", 0);
    builder.Value("BeforeBuiltins", 1);
    builder.Value("AfterBuiltins", 2);
}

SCRIPTING_CLASS(Vantorel::Post::EffectAttribute, Vantorel::Post::kPostProcessingNamespace, "EffectAttribute",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Core/EffectAttribute.members.inc"
}
