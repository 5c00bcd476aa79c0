#pragma once
// The sizes of the three format tables: graphics formats 0..146, texture formats 0..65 and
// render-texture formats 0..27 (the value 28 meaning none).

inline constexpr int kGraphicsFormatCount = 147;
inline constexpr int kTextureFormatCount = 66;
inline constexpr int kRenderTextureFormatCount = 28;
