#pragma once
// The diagnostic overlay: lines of text in the top-left corner of the screen, drawn by the legacy
// screen-text component (GUIText) on the overlay's own object ("DebugOverlay", kept across scene
// loads, hidden from the editor). Code anywhere appends text for the current frame (Append,
// AppendLine) or lines that stay for a time (AppendTimed, in real seconds); the keypad minus key
// (269) shows and hides the overlay, which starts hidden.
//
// Each frame while visible, the timed lines whose time has passed are dropped, the others appended
// to the frame's text in order, and the frame's text becomes the screen text and is emptied. While
// hidden, the frame's text collects (to be shown at once when the overlay is shown) but keeps only
// its last kFrameTextLimit characters, so a hidden overlay cannot grow without bound.
//
// Create makes the overlay once (the start-up's run-on-load hook calls it); until then the appends
// still collect.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct StringBuilder;
}

namespace RazezAraruz
{
struct GUIText;
}

namespace Game
{
struct DebugOverlayTimedLine
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/DebugOverlayTimedLine.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::DebugOverlayTimedLine)

// Field-by-field equality of the value record: the same text object and the same expiry.
template <>
struct scripting::collections::EqualityComparer<Game::DebugOverlayTimedLine>
{
    static bool Equals(const Game::DebugOverlayTimedLine& a, const Game::DebugOverlayTimedLine& b)
    {
        return a.text == b.text && a.expiry == b.expiry;
    }
    static std::int32_t Hash(const Game::DebugOverlayTimedLine& value)
    {
        return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(value.text) >> 4);
    }
};

namespace Game
{
struct DebugOverlay : GameBehaviour
{
    SCRIPTING_OBJECT(DebugOverlay, GameBehaviour)

    static constexpr const char* kObjectName = "DebugOverlay";
    static constexpr const char* kInitialText = "Debug overlay";
    static constexpr const char* kSeparator = ": ";
    static constexpr std::int32_t kToggleKey = 269; // the keypad minus
    static constexpr std::int32_t kFontSize = 10;
    static constexpr std::int32_t kFrameTextLimit = 64 * 1024;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/DebugOverlay.members.inc"

    static std::int32_t get_TimedLineCount();
};
} // namespace Game
