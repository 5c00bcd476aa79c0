#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
constinit CallbackArraySync g_LogEntrySync;
constinit CallbackArraySync g_LoadingThreadSync;
constinit CallbackArraySync g_ScriptCacheBuiltSync;
constinit GlobalCallbacks g_GlobalCallbacks(&g_LogEntrySync, &g_LoadingThreadSync, &g_ScriptCacheBuiltSync);
} // namespace

GlobalCallbacks& GlobalCallbacksGet()
{
    return g_GlobalCallbacks;
}
