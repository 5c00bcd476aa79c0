#pragma once

// Atomic compare-and-exchange and exchange on managed reference slots (Interlocked.CompareExchange
// and Interlocked.Exchange of a reference): the lock-free retry loops of event add/remove and
// lazily made singletons.
//
// The collector's write rules: a managed reference may only be stored where the collector scans,
// that is in a managed object's field, an array element, a class's statics block or the stack of an
// attached thread. The collector neither moves objects nor needs a write barrier, so the store itself
// is a plain sequentially consistent atomic on the pointer-sized slot; the old value is answered and
// stays alive while the caller holds it on its stack.
//
// The slot forms (the templates) trust the caller to pass such a slot, aligned to 8 bytes. The field
// forms check everything: an instance field needs a target of the field's class (null raises
// NullReferenceException, another class ArgumentException), the field must hold a reference (a
// value-type field raises ArgumentException), and the value must be an instance of the field's type
// (else InvalidCastException naming both types); a static field's slot lives in its class's statics
// block (made, and its initializer run, on first use).
//
// Threads: any attached thread.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <atomic>
#include <type_traits>

namespace scripting
{
// Stores `value` in *location when it holds `comparand`; answers what *location held before.
template <class T>
T* InterlockedCompareExchange(T** location, T* value, T* comparand)
{
    static_assert(std::is_base_of_v<Object, T>, "managed reference slots only");
    std::atomic_ref<T*> slot(*location);
    T* expected = comparand;
    slot.compare_exchange_strong(expected, value, std::memory_order_seq_cst, std::memory_order_seq_cst);
    return expected;
}

// Stores `value` in *location; answers what it held before.
template <class T>
T* InterlockedExchange(T** location, T* value)
{
    static_assert(std::is_base_of_v<Object, T>, "managed reference slots only");
    return std::atomic_ref<T*>(*location).exchange(value, std::memory_order_seq_cst);
}

// A reference read that pairs with the exchanges above (Volatile.Read of a reference).
template <class T>
T* InterlockedRead(T* const* location)
{
    static_assert(std::is_base_of_v<Object, T>, "managed reference slots only");
    return std::atomic_ref<T*>(*const_cast<T**>(location)).load(std::memory_order_seq_cst);
}

// The checked forms over a field record (target ignored for a static field). Raise as above.
Object* FieldCompareExchange(FieldRecord* field, Object* target, Object* value, Object* comparand);
Object* FieldExchange(FieldRecord* field, Object* target, Object* value);
} // namespace scripting
