#pragma once
// The diagnostic overlay's text, in its least form: code anywhere appends key/value lines for the
// current frame (AppendLine), which collect in the frame's text until TakeFrameText empties it. The
// overlay's object, its screen text and its show/hide key come with the rest of the overlay.
//
// Threads: main thread only.

#include "Game/Core/GameAssembly.h"

namespace scripting
{
struct StringBuilder;
}

namespace Game
{
struct DebugOverlay : scripting::Object
{
    SCRIPTING_OBJECT(DebugOverlay, scripting::Object)

    static constexpr const char* kSeparator = ": ";

    static void AppendLine(scripting::String* text);
    // Format(key, value), then a line end.
    static void AppendKeyValueLine(scripting::String* key, scripting::String* value);
    // key, the separator and value.
    static scripting::String* Format(scripting::String* key, scripting::String* value);
    // The frame's text so far (empty when nothing was appended).
    static scripting::String* get_FrameText();
    // The frame's text, which is then emptied.
    static scripting::String* TakeFrameText();
};
} // namespace Game
