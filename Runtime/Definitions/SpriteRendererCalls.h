#pragma once

// The signature texts of the internal calls SpriteRendererIcalls.cpp (Runtime/Export) answers: the ten
// of RazezAraruz.SpriteRenderer. Constants only; the managed module and the bindings both include this.

namespace icall::SpriteRenderer
{
inline constexpr char get_sprite[] = "RazezAraruz.SpriteRenderer::get_sprite()";
inline constexpr char set_sprite[] = "RazezAraruz.SpriteRenderer::set_sprite(RazezAraruz.Sprite)";
inline constexpr char get_flipX[] = "RazezAraruz.SpriteRenderer::get_flipX()";
inline constexpr char set_flipX[] = "RazezAraruz.SpriteRenderer::set_flipX(System.Boolean)";
inline constexpr char get_flipY[] = "RazezAraruz.SpriteRenderer::get_flipY()";
inline constexpr char set_flipY[] = "RazezAraruz.SpriteRenderer::set_flipY(System.Boolean)";
inline constexpr char get_size_Injected[] =
    "RazezAraruz.SpriteRenderer::get_size_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_size_Injected[] =
    "RazezAraruz.SpriteRenderer::set_size_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_color_Injected[] =
    "RazezAraruz.SpriteRenderer::get_color_Injected(RazezAraruz.Color&)";
inline constexpr char set_color_Injected[] =
    "RazezAraruz.SpriteRenderer::set_color_Injected(RazezAraruz.Color&)";
} // namespace icall::SpriteRenderer
