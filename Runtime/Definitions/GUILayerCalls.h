#pragma once

// The signature texts of the internal calls GUILayerIcalls.cpp answers, one per engine-backed member
// of RazezAraruz.GUILayer (the core module). Constants only; the managed module and the bindings both
// include this.

namespace icall::GUILayer
{
inline constexpr char HitTest_Injected[] = "RazezAraruz.GUILayer::HitTest_Injected(RazezAraruz.Vector3&)";
} // namespace icall::GUILayer
