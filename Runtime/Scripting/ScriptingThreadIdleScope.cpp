/*
 * Detaches a worker thread in the constructor and attaches it again in the destructor; m_Domain
 * carries the decision between them, set only after a detach.
 */
#include "Runtime/Scripting/ScriptingThreadIdleScope.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ScriptingRuntime/Runtime.h"

ScriptingThreadIdleScope::ScriptingThreadIdleScope(ScriptingDomainPtr domain)
{
    if (domain == nullptr || IsMainThread() || !scripting::ThreadIsAttached())
        return;
    scripting::ThreadDetach();
    m_Domain = domain;
}

ScriptingThreadIdleScope::~ScriptingThreadIdleScope()
{
    if (m_Domain != nullptr)
        ScriptingThreadAttach(m_Domain);
}
