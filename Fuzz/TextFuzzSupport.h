#pragma once
// What the text package's fuzz targets share: the scripting runtime without the engine, the managed
// log silenced (without the engine's log bindings it would go nowhere), the resource look-up the
// package makes for its settings and default assets (no resource is found: there is no engine), the
// mesh a text makes for its first material (a managed mesh without an engine mesh behind it, so the
// text's uploads, which look for one, skip it), one text component kept for the whole run, and the
// target's boundary: a managed exception that leaves the package is reported by name and message as
// a finding, never left to terminate the process.

#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstdio>
#include <string>

inline void FuzzQuietManagedLog(RazezAraruz::LogType, scripting::String*, RazezAraruz::Object*) {}

inline RazezAraruz::Object* FuzzNoResource(scripting::String*, scripting::SystemType*)
{
    return nullptr;
}

inline void FuzzNoEngineMesh(RazezAraruz::Mesh*) {}
inline void FuzzNoMeshBounds(RazezAraruz::Mesh*, RazezAraruz::Bounds*) {}
// A text of more characters than one mesh buffer holds copies its material; no engine stands behind
// the copy here.
inline void FuzzNoMaterialCopy(RazezAraruz::Material*, RazezAraruz::Material*) {}

// Runs `body` (one input); a managed exception that escapes it is printed as
// "<target>: managed exception <class>: <message>" and the run aborts, so the fuzzer keeps the input.
template <typename Body>
void FuzzManagedBoundary(const char* target, Body&& body)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        scripting::Exception* raised = carrier.Get();
        std::string message;
        if (scripting::String* text = scripting::ExceptionGetMessage(raised))
            scripting::StringToUtf8(text, message);
        std::fprintf(stderr, "%s: managed exception %s: %s\n", target,
                     scripting::ClassGetName(scripting::ObjectGetClass(raised)), message.c_str());
        std::abort();
    }
}

// Starts the runtime and answers a constructed text component the collector never takes.
inline TextMesh::TMP_UIText* FuzzStartTextRuntime()
{
    SetConsoleHook(&FuzzQuietConsole);
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::InternalCallRegisterTyped(
        RazezAraruz::DebugLogHandler::s_Internal_Log.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&FuzzQuietManagedLog),
        scripting::InternalCallTypeText<void(RazezAraruz::LogType, scripting::String*,
                                             RazezAraruz::Object*)>());
    scripting::InternalCallRegisterTyped(
        RazezAraruz::Resources::s_Load.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&FuzzNoResource),
        scripting::InternalCallTypeText<RazezAraruz::Object*(scripting::String*, scripting::SystemType*)>());
    scripting::InternalCallRegisterTyped(RazezAraruz::Mesh::s_Internal_Create.Signature(),
                                         reinterpret_cast<scripting::InternalCallFunction>(&FuzzNoEngineMesh),
                                         scripting::InternalCallTypeText<void(RazezAraruz::Mesh*)>());
    scripting::InternalCallRegisterTyped(
        RazezAraruz::Mesh::s_set_bounds_Injected.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&FuzzNoMeshBounds),
        scripting::InternalCallTypeText<void(RazezAraruz::Mesh*, RazezAraruz::Bounds*)>());
    scripting::InternalCallRegisterTyped(
        RazezAraruz::Material::s_CreateWithMaterial.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&FuzzNoMaterialCopy),
        scripting::InternalCallTypeText<void(RazezAraruz::Material*, RazezAraruz::Material*)>());
    auto* text =
        static_cast<TextMesh::TMP_UIText*>(scripting::ObjectNew(TextMesh::TMP_UIText::ManagedClass()));
    text->Construct();
    scripting::GCHandleNew(text, false);
    return text;
}
