#pragma once
// The fixture managed classes of the scripted-scene tests (assembly "Changed.dll", see
// ScriptedSceneData.h).

#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scriptedscene
{
struct ChangedLapRunner : Samples::LapRunner
{
    SCRIPTING_OBJECT(ChangedLapRunner, Samples::LapRunner)
#define SCRIPTING_MEMBERS_DECLARE
#include "Player/ScriptedSceneTests/ChangedLapRunner.members.inc"
};
} // namespace scriptedscene
