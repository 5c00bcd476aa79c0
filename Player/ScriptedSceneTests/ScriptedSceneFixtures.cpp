// The fixture assembly "Changed.dll" of the scripted-scene tests: Changed.LapRunner, the sample's
// LapRunner as it might look after the data was written. It keeps the sample's callbacks and fields
// (it derives from it) and adds a serialized field, and its constructor sets values of its own, so a
// read shows which values came from the file.

#include "Player/ScriptedSceneTests/ScriptedSceneFixtures.h"
#include "Managed/Samples/Samples.h"
#include "Player/ScriptedSceneTests/ScriptedSceneData.h"
#include "ScriptingRuntime/Registration.h"

namespace scriptedscene
{
void ChangedLapRunner::Construct()
{
    speed = kChangedConstructedSpeed;
    lapCount = kChangedConstructedLapCount;
    addedSinceWritten = kChangedAddedFieldValue;
}
} // namespace scriptedscene

using scriptedscene::ChangedLapRunner;

SCRIPTING_CLASS(scriptedscene::ChangedLapRunner, scriptedscene::kChangedNamespace,
                Samples::kLapRunnerClassName, scriptedscene::kChangedImageName)
{
    SCRIPTING_FIELD(addedSinceWritten);
    builder.Constructor<&ChangedLapRunner::Construct>();
}
