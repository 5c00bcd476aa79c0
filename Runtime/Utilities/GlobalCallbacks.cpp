#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
constinit CallbackArraySync g_LogEntrySync;
constinit GlobalCallbacks g_GlobalCallbacks(&g_LogEntrySync);
} // namespace

GlobalCallbacks& GlobalCallbacksGet()
{
    return g_GlobalCallbacks;
}
