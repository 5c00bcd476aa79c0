#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
constinit CallbackArraySync g_LogEntrySync;
constinit CallbackArraySync g_LoadingThreadSync;
constinit GlobalCallbacks g_GlobalCallbacks(&g_LogEntrySync, &g_LoadingThreadSync);
} // namespace

GlobalCallbacks& GlobalCallbacksGet()
{
    return g_GlobalCallbacks;
}
