#pragma once

// The signature texts of the internal calls SpriteIcalls.cpp (Runtime/Export) answers: the fourteen
// of RazezAraruz.Sprite, RazezAraruz.U2D.SpriteAtlas's CanBindTo and
// RazezAraruz.U2D.SpriteAtlasManager's Register.
// Constants only.

namespace icall::Sprite
{
inline constexpr char GetTextureRect_Injected[] =
    "RazezAraruz.Sprite::GetTextureRect_Injected(RazezAraruz.Rect&)";
inline constexpr char GetInnerUVs_Injected[] =
    "RazezAraruz.Sprite::GetInnerUVs_Injected(RazezAraruz.Vector4&)";
inline constexpr char GetOuterUVs_Injected[] =
    "RazezAraruz.Sprite::GetOuterUVs_Injected(RazezAraruz.Vector4&)";
inline constexpr char GetPadding_Injected[] = "RazezAraruz.Sprite::GetPadding_Injected(RazezAraruz.Vector4&)";
inline constexpr char CreateSprite_Injected[] =
    "RazezAraruz.Sprite::CreateSprite_Injected(RazezAraruz.Texture2D,RazezAraruz.Rect&,RazezAraruz.Vector2&,"
    "System.Single,System.UInt32,RazezAraruz.SpriteMeshType,RazezAraruz.Vector4&,System.Boolean)";
inline constexpr char get_bounds_Injected[] = "RazezAraruz.Sprite::get_bounds_Injected(RazezAraruz.Bounds&)";
inline constexpr char get_rect_Injected[] = "RazezAraruz.Sprite::get_rect_Injected(RazezAraruz.Rect&)";
inline constexpr char get_border_Injected[] = "RazezAraruz.Sprite::get_border_Injected(RazezAraruz.Vector4&)";
inline constexpr char get_pivot_Injected[] = "RazezAraruz.Sprite::get_pivot_Injected(RazezAraruz.Vector2&)";
} // namespace icall::Sprite

namespace icall::U2D::SpriteAtlas
{
inline constexpr char CanBindTo[] = "RazezAraruz.U2D.SpriteAtlas::CanBindTo(RazezAraruz.Sprite)";
} // namespace icall::U2D::SpriteAtlas

namespace icall::U2D::SpriteAtlasManager
{
inline constexpr char Register[] =
    "RazezAraruz.U2D.SpriteAtlasManager::Register(RazezAraruz.U2D.SpriteAtlas)";
} // namespace icall::U2D::SpriteAtlasManager

namespace icall::SortingLayer
{
} // namespace icall::SortingLayer
