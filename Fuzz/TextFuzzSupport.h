#pragma once
// What the text package's fuzz targets share: the scripting runtime without the engine, the managed
// log silenced (without the engine's log bindings it would go nowhere), and one text component kept
// for the whole run.

#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Definitions/ApplicationCalls.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"

inline void FuzzQuietManagedLog(RazezAraruz::LogType, scripting::String*, RazezAraruz::Object*) {}

// Starts the runtime and answers a constructed text component the collector never takes.
inline TextMesh::TMP_UIText* FuzzStartTextRuntime()
{
    SetConsoleHook(&FuzzQuietConsole);
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::InternalCallRegisterTyped(
        icall::DebugLogHandler::Internal_Log,
        reinterpret_cast<scripting::InternalCallFunction>(&FuzzQuietManagedLog),
        scripting::InternalCallTypeText<void(RazezAraruz::LogType, scripting::String*,
                                             RazezAraruz::Object*)>());
    auto* text =
        static_cast<TextMesh::TMP_UIText*>(scripting::ObjectNew(TextMesh::TMP_UIText::ManagedClass()));
    text->Construct();
    scripting::GCHandleNew(text, false);
    return text;
}
