#pragma once
// Font: the engine's font asset, in its least form: a named object of its class that the interface's
// text components and the legacy screen text refer to. Its stored form is the named object's; the
// glyph tables, the font texture and the font data come with the text renderer, which draws with
// them.
//
// Threads: like every object (main thread, or the loading thread that reads it).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"

inline constexpr int32_t kFontClassID = 128;

class Font final : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
public:
    Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static bool RegisterFontClass();
};
