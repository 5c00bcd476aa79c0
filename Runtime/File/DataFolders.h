#pragma once
// The player's fixed folders: the read-only data folder inside the application, the persistent folder
// for files the game saves, and the temporary cache folder. The persistent and cache folders are created
// (with their parents) when missing; a folder that is not known or cannot be created gives an empty path,
// which callers must accept. Any thread; each call asks the local file system anew.

#include "Runtime/Utilities/CoreString.h"

// The local handler's application folder joined with "Data".
core::string GetDataPath();
// The application's documents folder ($XDG_DATA_HOME/vantorel on this host).
core::string GetPersistentDataPath();
// The application's caches folder ($XDG_CACHE_HOME/vantorel on this host).
core::string GetTemporaryCachePath();
// The rule both use: empty stays empty; an existing folder is the result; otherwise it is created with
// its parents, and is the result when that worked, else empty.
core::string EnsureDataFolder(const core::string& folder);
