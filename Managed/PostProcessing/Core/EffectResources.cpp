/*
 * Creates and copies the groups of shader references, and registers them together with the asset
 * class that goes with them. Member lists sit in .members.inc files, each included twice: once
 * under SCRIPTING_MEMBERS_DEFINE for the definitions and once under SCRIPTING_MEMBERS_REGISTER
 * inside the class registration. A member changed in such a list therefore changes in both places
 * at once. The groups are plain objects allocated directly, while EffectResources is made through
 * the scriptable-object route.
 */
#include "Managed/PostProcessing/Core/EffectResources.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vantorel::Post
{
namespace
{
// The member-wise copy, cast back to the group's class (InvalidCastException when it is another).
template <class T>
T* CloneAs(T* group)
{
    if (group == nullptr)
        scripting::RaiseNullReference();
    // A shallow copy: both groups refer to the same shaders at first, and assigning a member in
    // one afterwards does not affect the other.
    scripting::Object* copy = scripting::ObjectMemberwiseClone(group);
    scripting::Exception* failure = nullptr;
    // The cast reports a mismatch through failure instead of raising it, so failure must be tested
    // before the result is used.
    scripting::Object* cast = scripting::ObjectCastChecked(copy, T::ManagedClass(), &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    return static_cast<T*>(cast);
}
} // namespace

ShaderRefs* ShaderRefs::New()
{
    return static_cast<ShaderRefs*>(scripting::ObjectNew(ManagedClass()));
}

ShaderRefs* ShaderRefs::Clone()
{
    return CloneAs(this);
}

ComputeShaderRefs* ComputeShaderRefs::New()
{
    return static_cast<ComputeShaderRefs*>(scripting::ObjectNew(ManagedClass()));
}

ComputeShaderRefs* ComputeShaderRefs::Clone()
{
    return CloneAs(this);
}

EffectResources* EffectResources::New()
{
    // CreateInstance is used in place of ObjectNew because a scriptable object also needs its
    // engine-side part.
    return RazezAraruz::ScriptableObject::CreateInstance<EffectResources>();
}

void EffectResources::Construct()
{
    ScriptableObject::Construct();
}

// Names the class whose members the next include defines. Each include has to leave the macro
// undefined, since the following define gives it another class.
#define SCRIPTING_MEMBERS_DEFINE ShaderRefs
#include "Managed/PostProcessing/Core/ShaderRefs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ComputeShaderRefs
#include "Managed/PostProcessing/Core/ComputeShaderRefs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SmaaLookups
#include "Managed/PostProcessing/Core/SmaaLookups.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EffectResources
#include "Managed/PostProcessing/Core/EffectResources.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::ShaderRefs, Vantorel::Post::kPostProcessingNamespace, "ShaderRefs",
                Vantorel::Post::kPostProcessingFileName)
{
    // The three groups carry the serializable flag, which lets them be stored as nested values;
    // the asset class below is registered without it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Core/ShaderRefs.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::ComputeShaderRefs, Vantorel::Post::kPostProcessingNamespace,
                "ComputeShaderRefs", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Core/ComputeShaderRefs.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::SmaaLookups, Vantorel::Post::kPostProcessingNamespace, "SmaaLookups",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Core/SmaaLookups.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::EffectResources, Vantorel::Post::kPostProcessingNamespace, "EffectResources",
                Vantorel::Post::kPostProcessingFileName)
{
    // The using directive that follows lets the included list name its types unqualified, as this
    // block stands outside the namespace.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Core/EffectResources.members.inc"
}
