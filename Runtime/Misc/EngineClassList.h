#pragma once
// The engine class list: the one place that registers every built-in class (the message parameter
// types first, then Object's subclasses from the object model up to the game code) and brings the
// type registry and the message system to their working state. The player, engine initialisation
// and tests call InitializeEngineClassList instead of registering classes one by one; a new
// built-in class is added to the table in EngineClassList.cpp.
//
// The sequence: create the object tables when they do not exist yet; register the classes; number
// the registry (InitializeAllRuntimeTypes); number the listed messages; run the classes' initialise
// and post-initialise callbacks (which register message handlers); resolve the message handlers;
// look up the classes the manager slots expect (InitializeManagerExpectedTypes).
//
// Threads: main thread, at start-up and shutdown (and in tests between them). Shutdown calls
// CleanupEngineClassList before ReleaseRuntimeStatics, while the registry still holds the classes'
// clean-up callbacks.

// Runs the sequence once; later calls until CleanupEngineClassList do nothing and return the
// first call's result.
// False (logged) when a class was refused; the rest of the sequence still runs, so the classes
// that did register are usable.
bool InitializeEngineClassList();
// Undoes it: the classes' clean-up callbacks, the message handler's tables, the manager slots'
// expected classes; destroys the object tables too when InitializeEngineClassList created them.
// Nothing when the list is not initialised.
void CleanupEngineClassList();
bool IsEngineClassListInitialized();
