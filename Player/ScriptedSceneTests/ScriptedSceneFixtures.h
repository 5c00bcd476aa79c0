#pragma once
// The fixture managed classes of the scripted-scene tests (assembly "Changed.dll", see
// ScriptedSceneData.h).

#include "Managed/Samples/Samples.h"

namespace scriptedscene
{
struct ChangedLapRunner : Samples::LapRunner
{
    SCRIPTING_OBJECT(ChangedLapRunner, Samples::LapRunner)
    float addedSinceWritten;

    void Construct();
};
} // namespace scriptedscene
