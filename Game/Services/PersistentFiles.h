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

namespace Game
{
struct PersistentFiles : scripting::Object
{
    SCRIPTING_OBJECT(PersistentFiles, scripting::Object)

    static constexpr const char* kFolder = "GameFiles";
    static constexpr const char* kTemporarySuffix = ".tmp";

    // The full path of the name; the folder that will hold it is made first.
    static scripting::String* GetPath(scripting::String* fileName);
    // The whole file (UTF-8); "" when it does not exist (nothing is made but the folders).
    static scripting::String* ReadText(scripting::String* fileName);
    // Creates or replaces the file with the text (UTF-8).
    static bool WriteText(scripting::String* fileName, scripting::String* text);
};
} // namespace Game
