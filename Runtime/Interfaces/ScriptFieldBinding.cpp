/*
 * Keeps one borrowed pointer to the scripting layer's table; it is null until a table is
 * installed.
 */
#include "Runtime/Interfaces/ScriptFieldBinding.h"

namespace
{
const ScriptFieldBindingServices* g_Services = nullptr;
} // namespace

void SetScriptFieldBindingServices(const ScriptFieldBindingServices* services)
{
    g_Services = services;
}

const ScriptFieldBindingServices* GetScriptFieldBindingServices()
{
    return g_Services;
}
