#pragma once
// A worker's wait for its next job, out of the collector's view.
//
// The collector scans every attached thread conservatively, registers included: a suspended thread's
// registers are saved on its stack and read as possible references. A worker that sleeps between jobs
// still holds in its registers (a vector register with a wrapper's address, say) and below its stack
// pointer what its last job left there, and an attached sleeper would keep those objects alive for as
// long as it sleeps. A worker opens this scope around the wait, at a point where it holds no managed
// reference: the thread leaves the collector for the wait and attaches again, to the domain given,
// when the scope closes (a failed attach is logged by the attach).
//
// Threads: the worker itself. Does nothing on the main thread, on a thread that is not attached, or
// without a domain.

#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingThreadIdleScope
{
public:
    explicit ScriptingThreadIdleScope(ScriptingDomainPtr domain);
    ~ScriptingThreadIdleScope();
    ScriptingThreadIdleScope(const ScriptingThreadIdleScope&) = delete;
    ScriptingThreadIdleScope& operator=(const ScriptingThreadIdleScope&) = delete;

    // True while the scope holds the thread detached.
    bool Detached() const { return m_Domain != nullptr; }

private:
    ScriptingDomainPtr m_Domain = nullptr; // set when this scope detached the thread
};
