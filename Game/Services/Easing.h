#pragma once
// The game's easing library: each value function maps a start s, an end e and a progress v to a value
// (d = e − s), in single precision; each rate function gives the value function's rate of change in
// v. Only Linear and Spring clamp v to [0, 1]; every other formula runs as written outside it
// (CircIn gives NaN past |v| = 1). ExpoIn at v = 0 gives s + d / 1024, not s.
//
// GetEaseFunction and GetEaseDerivative hand out an EaseFunction delegate per EaseType (0..31), made
// once and cached for the process; any other value gives null. Calling a cached delegate calls the
// function directly (no argument boxes, nothing allocated).
//
// The static class "Easing" of the game's assembly (its members are static methods there too).
//
// Threads: the functions, any; the factories, threads attached to the runtime.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
using EaseFn = float (*)(float start, float end, float value);

// The value functions' order, which is also the rate functions'.
#define GAME_EASE_TYPES(X)                                                                                   \
    X(QuadIn)                                                                                                \
    X(QuadOut)                                                                                               \
    X(QuadInOut)                                                                                             \
    X(CubicIn) X(CubicOut) X(CubicInOut) X(QuartIn) X(QuartOut) X(QuartInOut) X(QuintIn) X(QuintOut)         \
        X(QuintInOut) X(SineIn) X(SineOut) X(SineInOut) X(ExpoIn) X(ExpoOut) X(ExpoInOut) X(CircIn)          \
            X(CircOut) X(CircInOut) X(Linear) X(Spring) X(BounceIn) X(BounceOut) X(BounceInOut) X(BackIn)    \
                X(BackOut) X(BackInOut) X(ElasticIn) X(ElasticOut) X(ElasticInOut)

enum class EaseType : std::int32_t
{
#define GAME_EASE_ENUM(Name) Name,
    GAME_EASE_TYPES(GAME_EASE_ENUM)
#undef GAME_EASE_ENUM
};
inline constexpr std::int32_t kEaseTypeCount = 32;

// "EaseFunction": (start, end, value) -> value.
struct EaseFunction : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(EaseFunction, scripting::MulticastDelegate)

    // Set by the factories: the function the single delegate names (null otherwise).
    EaseFn m_Direct;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/EaseFunction.members.inc"
};

struct Easing : scripting::Object
{
    SCRIPTING_OBJECT(Easing, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Easing.members.inc"

    // The plain functions of a type; null outside 0..31.
    static EaseFn ValueFunction(EaseType type);
    static EaseFn RateFunction(EaseType type);
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::EaseType)
