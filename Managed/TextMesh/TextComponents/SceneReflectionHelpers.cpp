// The scene and reflection helpers (see SceneReflectionHelpers.h).

#include "Managed/TextMesh/TextComponents/SceneReflectionHelpers.h"

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// Creates and raises an exception of the given class. Being marked as not returning lets callers
// use a value right after their check without another branch; the unreachable marker tells the
// compiler that the raise does not come back.
[[noreturn]] void RaiseOf(scripting::ClassRecord* exceptionClass)
{
    scripting::Raise(scripting::ExceptionNew(exceptionClass, nullptr));
    __builtin_unreachable();
}

// Turns a possibly null node into a reference, so code after it needs no null check. Null and any
// other kind of node raise InvalidOperationException.
const ExpressionNode& RequireMemberAccess(const ExpressionNode* node)
{
    if (node == nullptr || node->kind != ExpressionKind::kMemberAccess)
        RaiseOf(scripting::InvalidOperationException::ManagedClass());
    return *node;
}
} // namespace

namespace scenedetail
{
// Asks for the active scene at each call, so a scene change between calls is seen.
scripting::Array* ActiveSceneRoots()
{
    return RazezAraruz::SceneManagement::SceneManager::GetActiveScene().GetRootGameObjects();
}

void RaiseNotSupported()
{
    RaiseOf(scripting::NotSupportedException::ManagedClass());
}
} // namespace scenedetail

// Accepts a lambda or its bare body. An expression that is no member access raises
// InvalidOperationException, while a member that is not a field of the declaring class raises
// InvalidCastException.
scripting::Array* GetFieldAttributes(const ExpressionNode& expression)
{
    const ExpressionNode* body = expression.kind == ExpressionKind::kLambda ? expression.inner : &expression;
    const ExpressionNode& access = RequireMemberAccess(body);
    if (access.memberKind != MemberKind::kField || access.declaring == nullptr ||
        access.memberName == nullptr)
        RaiseOf(scripting::InvalidCastException::ManagedClass());
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(access.declaring, access.memberName);
    // The field must belong to the declaring class itself; one whose parent is another class is
    // refused like a missing one.
    if (field == nullptr || scripting::FieldGetParent(field) != access.declaring)
        RaiseOf(scripting::InvalidCastException::ManagedClass());
    scripting::Array* found = scripting::FieldGetCustomAttributes(field, nullptr);
    // A null array from the lookup counts as no attributes, so the caller gets an empty array and
    // not null.
    const std::size_t count = found != nullptr ? scripting::ArrayLength(found) : 0;
    scripting::Array* result =
        scripting::collections::NewStorage(scripting::Attribute::ManagedClass(), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::Object* element = scripting::ArrayData<scripting::Object*>(found)[i];
        // Checks each element before storing it, because the result is typed as an array of
        // Attribute. Null elements are copied as they are.
        if (element != nullptr && !scripting::ClassHasParent(scripting::ObjectGetClass(element),
                                                             scripting::Attribute::ManagedClass()))
            RaiseOf(scripting::InvalidCastException::ManagedClass());
        scripting::ArrayData<scripting::Object*>(result)[i] = element;
    }
    return result;
}

// Builds a dotted path from a lambda; unlike GetFieldAttributes it refuses a bare body, which
// becomes null here and raises. For x => x.a.b the walk meets b, then a, and the result is "a.b".
scripting::String* GetMemberPath(const ExpressionNode& lambda)
{
    const ExpressionNode* node = lambda.kind == ExpressionKind::kLambda ? lambda.inner : nullptr;
    RequireMemberAccess(node);
    std::vector<const char*> names;
    // Stops at the first node that is not a member access, such as the lambda's parameter, which
    // therefore stays out of the path. A missing name leaves an empty segment.
    for (; node != nullptr && node->kind == ExpressionKind::kMemberAccess; node = node->inner)
        names.push_back(node->memberName != nullptr ? node->memberName : "");
    std::string path;
    // Reads the names backwards, since the outermost access was stored first. The index is tested
    // before it is decremented, so the unsigned count ends at 0 without wrapping inside the loop.
    for (std::size_t i = names.size(); i-- > 0;)
    {
        path += names[i];
        if (i != 0)
            path += '.';
    }
    return scripting::StringNew(path.c_str());
}
} // namespace TextMesh

using TextMesh::SceneComponentSequenceDefinition;

// Registers the open generic type; the suffix in the name is the metadata form for one type
// parameter.
SCRIPTING_CLASS(SceneComponentSequenceDefinition, "TextMesh", "SceneComponentSequence`1", "TextMesh.dll")
{
    builder.GenericDefinition();
}
