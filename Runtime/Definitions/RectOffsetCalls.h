#pragma once

// The signature texts of the internal calls RectOffsetIcalls.cpp answers, one per engine-backed member
// of RazezAraruz.RectOffset (the core module). Constants only; the managed module and the bindings
// both include this.

namespace icall::RectOffset
{
inline constexpr char InternalCreate[] = "RazezAraruz.RectOffset::InternalCreate()";
} // namespace icall::RectOffset
