#pragma once
// The scripting side of ScriptLayoutServices (Runtime/Serialize/ScriptLayoutServices.h): the
// serialized-file reader asks it for the current layout of a stored script behaviour type (the
// behaviour's native fields followed by the fields of the stored script's class, built before the
// behaviour is bound to its script), for the class name its messages give, for the managed wrapper's
// size behind type-tree byte offsets, and to attach a loading thread to the managed runtime before
// it reads script objects.
//
// The table is installed when this unit's statics are initialised (every program that links the
// bridge) and may be removed and installed again by tests.

// Installs or removes the services (idempotent).
void InstallScriptLayoutSeam();
void RemoveScriptLayoutSeam();
