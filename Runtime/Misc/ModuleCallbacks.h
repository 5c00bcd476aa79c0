#pragma once
// The module callback record: one process-wide object into which every engine module registers,
// from its static initialiser, its interface object and its start-up, per-module and shutdown
// callbacks. GetModuleCallbacks creates it on first use (a lazily created runtime static under the
// Manager label, so the release walk destroys it). InitializeModules runs the modules'
// registration steps, the runtime statics and the initialise callbacks once per process.
//
// RuntimeInitialize runs InitializeModules; the engine's start-up (InitializeEngine) invokes
// `startup`; its clean-up invokes `shutdown` and then releases the record. `perModule` is invoked by whichever subsystem
// drives the per-module step. Main thread only (static
// initialisers run on it too), like the plain callback arrays it holds.

#include <cstddef>

#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ModuleCallbacks
{
    CallbackArray startup;
    CallbackArray perModule;
    CallbackArray shutdown;
    // Called by InitializeModules with the record: void (*)(ModuleCallbacks*) or, with user data,
    // void (*)(void*, ModuleCallbacks*) (register with RegisterWith).
    CallbackArray initialize;
    // The registered modules' interface objects, owned by the modules, in registration order.
    dynamic_array<void*> modules{kMemDynamicArray};
    bool initialized = false;
    bool initializing = false;
};

// The record, created on first use; null only when it cannot be created (logged).
ModuleCallbacks* GetModuleCallbacks();

// Destroys the record, if it was created, and frees its memory: the arrays and the module list go
// with it. The registration steps stay added; the next GetModuleCallbacks creates a fresh record and
// the next InitializeModules runs them again.
void ReleaseModuleCallbacks();

// Runs once per process (until the record is released): the registration steps added with
// AddModuleRegistration, in the order they were added, then InitializeRuntimeStatics, then the
// `initialize` array with the record; then sets `initialized`. Later calls do nothing.
void InitializeModules(ModuleCallbacks* record);

// A registration step of a statically linked module, run by InitializeModules. The record is a
// static of the module's own; adding it does not allocate, so static initialisers may do it in
// any order. Adding a record twice has no further effect.
using ModuleRegistrationFunction = void (*)(ModuleCallbacks& record);
struct ModuleRegistration
{
    ModuleRegistrationFunction function = nullptr;
    ModuleRegistration* next = nullptr;
    bool added = false;
};
void AddModuleRegistration(ModuleRegistration* registration, ModuleRegistrationFunction function);

// Appends the module's interface object to the record's list and registers one callback in each of
// the start-up, per-module and shutdown arrays; each callback receives the interface object as its
// user data. A null callback is not registered. False (logged) when the record cannot be created or
// an array is full.
bool RegisterModule(void* moduleInterface, CallbackFunctionWithUserData startup,
                    CallbackFunctionWithUserData perModule, CallbackFunctionWithUserData shutdown);
