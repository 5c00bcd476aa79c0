#pragma once
// The text mesh cache's request of a text in a font with every other setting at its default, for
// the cache and module tests. The request borrows the text: keep the string alive while it is used.

#include <string>

#include "Modules/TextRendering/Public/TextMeshCacheTypes.h"

inline TextMeshRequest RequestFor(const std::u16string& text, Font* font)
{
    TextMeshRequest request;
    request.text = text.data();
    request.length = text.size();
    request.font = font;
    return request;
}
