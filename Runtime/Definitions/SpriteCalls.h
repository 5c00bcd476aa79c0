#pragma once

// The signature texts of the internal calls SpriteIcalls.cpp (Runtime/Export) answers: the fourteen
// of RazezAraruz.Sprite, RazezAraruz.U2D.SpriteAtlas's CanBindTo and
// RazezAraruz.U2D.SpriteAtlasManager's Register.
// Constants only.

namespace icall::Sprite
{
inline constexpr char CreateSprite_Injected[] =
    "RazezAraruz.Sprite::CreateSprite_Injected(RazezAraruz.Texture2D,RazezAraruz.Rect&,RazezAraruz.Vector2&,"
    "System.Single,System.UInt32,RazezAraruz.SpriteMeshType,RazezAraruz.Vector4&,System.Boolean)";
} // namespace icall::Sprite

namespace icall::U2D::SpriteAtlasManager
{
inline constexpr char Register[] =
    "RazezAraruz.U2D.SpriteAtlasManager::Register(RazezAraruz.U2D.SpriteAtlas)";
} // namespace icall::U2D::SpriteAtlasManager
