#pragma once
// PersistentFiles: whole text files in the game's own folder of the app's persistent data folder
// (Application.persistentDataPath/kFolder). A name may hold folders (made below kFolder as needed);
// a rooted name stands for itself, as path joining gives.
//
// WriteText never replaces a file in place: the text goes to a temporary file beside it, which is
// flushed and fsync'ed, then renamed over the target, and the folder is fsync'ed, so a crash leaves
// the old text or the new one, never a cut one. A failure (a folder that cannot be made, a write that
// fails) is logged with the path and the reason and answers false (GetPath: null; ReadText: "");
// a failed write removes its temporary file and leaves the old file as it was.
//
// Threads: main thread (script callbacks).

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct PersistentFiles : scripting::Object
{
    SCRIPTING_OBJECT(PersistentFiles, scripting::Object)

    static constexpr const char* kFolder = "GameFiles";
    static constexpr const char* kTemporarySuffix = ".tmp";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/PersistentFiles.members.inc"
};
} // namespace Game
