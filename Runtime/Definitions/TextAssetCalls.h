#pragma once

// The signature texts of the internal calls TextAssetIcalls.cpp (Runtime/Export) answers, one per
// engine-backed member of RazezAraruz.TextAsset. Constants only.

namespace icall::TextAsset
{
inline constexpr char get_text[] = "RazezAraruz.TextAsset::get_text()";
inline constexpr char get_bytes[] = "RazezAraruz.TextAsset::get_bytes()";
} // namespace icall::TextAsset
