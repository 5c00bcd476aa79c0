#pragma once
// Shared by the mesh-modelling package's tests: the class name of the managed exception a call
// raises ("" when it returns normally).

#include <string>
#include <utility>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace zuvevovadotests
{
template <class Call>
std::string RaisedClass(Call&& call)
{
    try
    {
        std::forward<Call>(call)();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    return "";
}
} // namespace zuvevovadotests
