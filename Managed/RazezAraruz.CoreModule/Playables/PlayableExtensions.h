/*
 * Static templates that carry calls from typed playables and outputs to the engine. GetHandle()
 * unwraps the argument, the handle's member of matching purpose makes the engine call, and a
 * handle that comes back is wrapped in the untyped Playable. No state is held here and validity is
 * not tested before a call, so a caller in doubt asks IsValid or IsOutputValid first.
 */
#pragma once
// The generic extension families of typed playables and outputs: each member takes a typed playable
// (or output), anything with GetHandle(), and applies one handle operation to that handle. Each typed
// value gets its own compiled copy, so nothing is boxed.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"

namespace RazezAraruz::Playables
{
struct PlayableExtensions
{
    // The argument is taken by value throughout. That suffices because a handle only refers to an
    // engine object: changes made through the copy's handle are seen through the caller's value as
    // well.
    template <class U>
    static bool IsValid(U playable)
    {
        return playable.GetHandle().IsValid();
    }
    template <class U>
    static PlayableGraph GetGraph(U playable)
    {
        // The result is a graph value of its own and stays usable after the playable passed in has
        // gone out of scope.
        return playable.GetHandle().GetGraph();
    }
    template <class U>
    static PlayState GetPlayState(U playable)
    {
        return playable.GetHandle().GetPlayState();
    }
    template <class U>
    static void Play(U playable)
    {
        playable.GetHandle().Play();
    }
    template <class U>
    static void Pause(U playable)
    {
        playable.GetHandle().Pause();
    }
    template <class U>
    static void SetSpeed(U playable, double value)
    {
        playable.GetHandle().SetSpeed(value);
    }
    template <class U>
    static void SetDuration(U playable, double value)
    {
        playable.GetHandle().SetDuration(value);
    }
    template <class U>
    static double GetDuration(U playable)
    {
        return playable.GetHandle().GetDuration();
    }
    template <class U>
    static void SetTime(U playable, double value)
    {
        playable.GetHandle().SetTime(value);
    }
    template <class U>
    static double GetTime(U playable)
    {
        return playable.GetHandle().GetTime();
    }
    template <class U>
    static double GetPreviousTime(U playable)
    {
        return playable.GetHandle().GetPreviousTime();
    }
    template <class U>
    static void SetPropagateSetTime(U playable, bool value)
    {
        playable.GetHandle().SetPropagateSetTime(value);
    }
    template <class U>
    static void SetTraversalMode(U playable, PlayableTraversalMode mode)
    {
        playable.GetHandle().SetTraversalMode(mode);
    }
    template <class U>
    static void SetInputCount(U playable, std::int32_t value)
    {
        // The index checks of SetInputWeight and GetInputWeight go by this count, so inputs must
        // exist before they are given weights.
        playable.GetHandle().SetInputCount(value);
    }
    template <class U>
    static std::int32_t GetInputCount(U playable)
    {
        return playable.GetHandle().GetInputCount();
    }
    template <class U>
    static Playable GetInput(U playable, std::int32_t inputPort)
    {
        // The result is the untyped Playable, whatever kind of playable is connected to the port.
        return Playable{playable.GetHandle().GetInput(inputPort)};
    }
    // By index, with the bounds check (IndexOutOfRangeException before the engine is asked).
    template <class U>
    static void SetInputWeight(U playable, std::int32_t inputIndex, float weight)
    {
        // The handle's bool result is dropped: it is true whenever the call returns, and a bad
        // index shows as the exception.
        playable.GetHandle().SetInputWeight(inputIndex, weight);
    }
    // By the input playable's handle.
    template <class U, class V>
    static void SetInputWeight(U playable, V input, float weight)
    {
        // No index is involved, so no bounds check runs. For an integer argument of a type other
        // than std::int32_t this overload is the better match and fails to compile for lack of
        // GetHandle(), so convert indices first.
        playable.GetHandle().SetInputWeight(input.GetHandle(), weight);
    }
    template <class U>
    static float GetInputWeight(U playable, std::int32_t inputIndex)
    {
        // The index passes the same bounds check as in the setter and raises before the engine is
        // asked.
        return playable.GetHandle().GetInputWeight(inputIndex);
    }
    // The start delay of the playable, in its parent's time.
    template <class U>
    static void SetDelay(U playable, double delay)
    {
        playable.GetHandle().SetDelay(delay);
    }
    template <class U>
    static double GetDelay(U playable)
    {
        return playable.GetHandle().GetDelay();
    }
};

// The same pattern for outputs, whose handles are of another type with their own operations.
struct PlayableOutputExtensions
{
    template <class U>
    static bool IsOutputValid(U output)
    {
        return output.GetHandle().IsValid();
    }
    template <class U>
    static void SetReferenceObject(U output, RazezAraruz::Object* value)
    {
        output.GetHandle().SetReferenceObject(value);
    }
    template <class U>
    static Playable GetSourcePlayable(U output)
    {
        // The source comes back untyped, even if a typed playable was given to SetSourcePlayable.
        return Playable{output.GetHandle().GetSourcePlayable()};
    }
    template <class U, class V>
    static void SetSourcePlayable(U output, V value)
    {
        // Both arguments are unwrapped, so any output type can be joined to any playable type
        // without an overload for each pair.
        output.GetHandle().SetSourcePlayable(value.GetHandle());
    }
    template <class U>
    static std::int32_t GetSourceOutputPort(U output)
    {
        return output.GetHandle().GetSourceOutputPort();
    }
    template <class U>
    static void SetSourceOutputPort(U output, std::int32_t port)
    {
        // The port is handed on without a range check, here and in the handle's member.
        output.GetHandle().SetSourceOutputPort(port);
    }
    template <class U>
    static void SetWeight(U output, float weight)
    {
        // The weight is not limited on this side: 1.5 or -1 reaches the engine as given.
        output.GetHandle().SetWeight(weight);
    }
};
} // namespace RazezAraruz::Playables
