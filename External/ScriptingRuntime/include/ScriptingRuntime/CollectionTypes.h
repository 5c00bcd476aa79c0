#pragma once

// The names of the generic collections, for headers that hold them by pointer: List (List.h),
// Dictionary (Dictionary.h), HashSet (HashSet.h), Stack and Queue (StackQueue.h). A unit that makes,
// fills or registers a collection includes its header.

namespace scripting
{
template <class T>
struct List;
template <class K, class V>
struct Dictionary;
template <class T>
struct HashSet;
template <class T>
struct Stack;
template <class T>
struct Queue;
} // namespace scripting
