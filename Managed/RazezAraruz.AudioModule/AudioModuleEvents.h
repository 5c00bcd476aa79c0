#pragma once
// Event add and remove over a delegate slot (a managed field or a static), lock-free: the slot is
// replaced only over the value first read, and the change starts again from the newer value
// otherwise, so that adds and removes on any attached threads never lose one another.

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"

namespace RazezAraruz::audioevents
{
template <class D, class Change>
void ChangeDelegateSlot(D** slot, Change change)
{
    D* seen = scripting::InterlockedRead(slot);
    for (;;)
    {
        D* next = static_cast<D*>(change(seen));
        D* found = scripting::InterlockedCompareExchange(slot, next, seen);
        if (found == seen)
            return;
        seen = found;
    }
}

template <class D>
void Add(D** slot, D* value)
{
    ChangeDelegateSlot(slot, [&](D* current) { return scripting::DelegateCombine(current, value, nullptr); });
}

template <class D>
void Remove(D** slot, D* value)
{
    ChangeDelegateSlot(slot, [&](D* current) { return scripting::DelegateRemove(current, value); });
}
} // namespace RazezAraruz::audioevents
