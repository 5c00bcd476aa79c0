// The fixture assembly "Changed.dll" of the scripted-scene tests: Changed.LapRunner, the sample's
// LapRunner as it might look after the data was written. It keeps the sample's callbacks and fields
// (it derives from it) and adds a serialized field, and its constructor sets values of its own, so a
// read shows which values came from the file.

#include "Player/ScriptedSceneTests/ScriptedSceneFixtures.h"
#include "Managed/Samples/Samples.h"
#include "Player/ScriptedSceneTests/ScriptedSceneData.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <string_view>

namespace scriptedscene
{
void ChangedLapRunner::Construct()
{
    speed = kChangedConstructedSpeed;
    lapCount = kChangedConstructedLapCount;
    addedSinceWritten = kChangedAddedFieldValue;
}

// The table's name is the changed namespace's class of the sample's name, which the data rewrite uses.
constexpr bool IsQualifiedName(std::string_view full, std::string_view space, std::string_view name)
{
    return full.size() == space.size() + 1 + name.size() && full.substr(0, space.size()) == space &&
           full[space.size()] == '.' && full.substr(space.size() + 1) == name;
}
static_assert(IsQualifiedName(ChangedLapRunner::kManagedFullName, kChangedNamespace,
                              Samples::kLapRunnerClassName));

#define SCRIPTING_MEMBERS_DEFINE ChangedLapRunner
#include "Player/ScriptedSceneTests/ChangedLapRunner.members.inc"
} // namespace scriptedscene

using scriptedscene::ChangedLapRunner;

SCRIPTING_CLASS(scriptedscene::ChangedLapRunner, scriptedscene::kChangedNamespace,
                Samples::kLapRunnerClassName, scriptedscene::kChangedImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Player/ScriptedSceneTests/ChangedLapRunner.members.inc"
}
