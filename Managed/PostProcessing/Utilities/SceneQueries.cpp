#include "Managed/PostProcessing/Utilities/SceneQueries.h"

#include <cstddef>
#include <vector>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
// The class and its nested types, depth first, each nested type after its outer class.
void AddWithNested(scripting::ClassRecord* klass, std::vector<scripting::ClassRecord*>& into)
{
    if (klass == nullptr || scripting::ClassIsInflated(klass))
        return;
    into.push_back(klass);
    const std::size_t nested = scripting::ClassGetNestedTypeCount(klass);
    for (std::size_t i = 0; i < nested; ++i)
        AddWithNested(scripting::ClassGetNestedType(klass, i), into);
}

scripting::Array* NewTypeArray(std::size_t length)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(scripting::SystemType::ManagedClass(),
                                                  static_cast<std::intptr_t>(length), &exception);
    if (exception != nullptr)
        scripting::Raise(exception);
    return array;
}
} // namespace

namespace querydetail
{
scripting::Array* ImageTypes(scripting::ImageRecord* image)
{
    if (image == nullptr)
        scripting::RaiseArgumentNull("assembly");
    std::vector<scripting::ClassRecord*> classes;
    const std::size_t count = scripting::ImageGetClassCount(image);
    for (std::size_t i = 0; i < count; ++i)
        AddWithNested(scripting::ImageGetClass(image, i), classes);
    scripting::Array* types = NewTypeArray(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i)
        scripting::ArraySetReference(types, i, scripting::ClassGetSystemType(classes[i]));
    return types;
}

scripting::Array* ActiveSceneRoots()
{
    return RazezAraruz::SceneManagement::SceneManager::GetActiveScene().GetRootGameObjects();
}

void RaiseNotSupported()
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotSupportedException::ManagedClass(), nullptr));
}
} // namespace querydetail

LoadedTypeSequence* LoadedTypeSequence::New(AssemblyTypeListing listing)
{
    auto* sequence = static_cast<LoadedTypeSequence*>(scripting::ObjectNew(ManagedClass()));
    sequence->assemblyCount = static_cast<std::int32_t>(scripting::ImageCount());
    sequence->listing = listing != nullptr ? listing : &querydetail::ImageTypes;
    return sequence;
}

scripting::Array* LoadedTypeSequence::ListOrEmpty(AssemblyTypeListing listing, scripting::ImageRecord* image)
{
    scripting::Array* types = NewTypeArray(0);
    try
    {
        scripting::Array* listed = listing(image);
        if (listed != nullptr)
            types = listed;
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // One assembly whose types cannot be listed answers none; the walk goes on.
    }
    return types;
}

LoadedTypeCursor* LoadedTypeSequence::GetEnumerator()
{
    return LoadedTypeCursor::New(this);
}

LoadedTypeCursor* LoadedTypeCursor::New(LoadedTypeSequence* sequence)
{
    auto* cursor = static_cast<LoadedTypeCursor*>(scripting::ObjectNew(ManagedClass()));
    cursor->sequence = sequence;
    cursor->imageIndex = -1;
    cursor->typeIndex = 0;
    return cursor;
}

bool LoadedTypeCursor::MoveNext()
{
    if (sequence == nullptr)
        return false;
    for (;;)
    {
        if (types != nullptr && static_cast<std::size_t>(typeIndex) < scripting::ArrayLength(types))
        {
            current = static_cast<scripting::SystemType*>(
                scripting::ArrayData<scripting::Object*>(types)[typeIndex++]);
            return true;
        }
        types = nullptr;
        if (imageIndex + 1 >= sequence->assemblyCount)
        {
            sequence = nullptr;
            return false;
        }
        ++imageIndex;
        typeIndex = 0;
        scripting::ImageRecord* image = scripting::ImageAt(static_cast<std::size_t>(imageIndex));
        if (image != nullptr)
            types = LoadedTypeSequence::ListOrEmpty(sequence->listing, image);
    }
}

scripting::SystemType* LoadedTypeCursor::get_Current()
{
    return current;
}

void LoadedTypeCursor::Reset()
{
    querydetail::RaiseNotSupported();
}

void LoadedTypeCursor::Dispose()
{
    sequence = nullptr;
    types = nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE LoadedTypeSequence
#include "Managed/PostProcessing/Utilities/LoadedTypeSequence.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LoadedTypeCursor
#include "Managed/PostProcessing/Utilities/LoadedTypeCursor.members.inc"
} // namespace Vantorel::Post

using Vantorel::Post::kPostProcessingFileName;
using Vantorel::Post::kPostProcessingNamespace;

SCRIPTING_CLASS(Vantorel::Post::LoadedTypeSequence, kPostProcessingNamespace, "LoadedTypeSequence",
                kPostProcessingFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/LoadedTypeSequence.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::LoadedTypeCursor, kPostProcessingNamespace, "LoadedTypeCursor",
                kPostProcessingFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/LoadedTypeCursor.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::SceneComponentSequenceDefinition, kPostProcessingNamespace,
                "SceneComponentSequence`1", kPostProcessingFileName)
{
    builder.GenericDefinition();
}
