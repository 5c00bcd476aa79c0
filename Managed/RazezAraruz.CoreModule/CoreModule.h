#pragma once
// The managed core module, "RazezAraruz.CoreModule.dll": the engine's base classes as managed
// classes (Object, Component, Behaviour, MonoBehaviour, ScriptableObject, GameObject, Transform,
// DurezException) and, in CoreModuleClasses.cpp and PlayerLoopTypes.cpp, every class and method
// the engine's core class table requires, so that table resolves without an error line. The image
// "RazezAraruz.dll" (assembly index 0) is declared without classes (CoreModule.cpp).
//
// The bodies are the least ones: methods that answer give the neutral answer (no attributes,
// execution order 0, quitting allowed), notifications do nothing, and exception text carries no
// stack trace. The managed layer fills them in place.
//
// Linking: the classes register themselves from static initialisers, so a program takes the whole
// module: link the area's closure (`engine_link_areas(<target> ManagedCoreModule)`, an OBJECT
// library) rather than an archive of it, or the linker drops the registrars. A program that links it
// must not register classes of its own under the same names in "RazezAraruz.CoreModule.dll".
//
// Threads: registration runs before main; the managed methods run on attached threads.
//
// This header gathers the whole module's base: the cheap names (CoreModuleTypes.h), each class
// family's header and the value types. A unit includes the family headers it uses; this one is for
// code that truly needs everything.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"
