#pragma once
// A text-rendering module that lays nothing out, for tests that need one installed: no cached
// meshes, no cursor movement, no widths; a test overrides what it watches (ClearTextMeshCache ...).
// Header-only; main thread.

#include "Runtime/Interfaces/ModuleInterfaces.h"

class NullTextRendering : public TextRendering::ITextRendering
{
public:
    CachedTextMesh* GetCachedTextMesh(const TextMeshRequest&) override { return nullptr; }
    void GetCursorPosition(const CachedTextMesh&, const Rectf&, int32_t, Vector2f&) override {}
    int32_t GetCursorIndex(const CachedTextMesh&, const Rectf&, const Vector2f&) override { return 0; }
    void ClearTextMeshCache() override {}
    int32_t GetCharacterIndexAtWidth(Font&, const char16_t*, int32_t, float, int32_t, int32_t) override
    {
        return 0;
    }
};
