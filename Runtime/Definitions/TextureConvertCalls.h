#pragma once

// The signature texts of the internal calls TextureConvertScriptBindings.cpp (Runtime/Export)
// answers for RazezAraruz.Graphics. Constants only.

namespace icall::Graphics
{
inline constexpr char ConvertTexture_Full[] = "RazezAraruz.Graphics::ConvertTexture_Full(RazezAraruz.Texture,"
                                              "System.Int32,RazezAraruz.Texture,System.Int32)";
} // namespace icall::Graphics
