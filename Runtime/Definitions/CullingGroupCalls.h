#pragma once

// The signature texts of the internal calls CullingGroupIcalls.cpp (Runtime/Export) answers: the two
// disposal entry points of RazezAraruz.CullingGroup, whose m_Ptr holds the native group. Constants
// only; the managed module and the bindings both include this.

namespace icall::CullingGroup
{
inline constexpr char DisposeInternal[] = "RazezAraruz.CullingGroup::DisposeInternal()";
inline constexpr char FinalizerFailure[] = "RazezAraruz.CullingGroup::FinalizerFailure()";
} // namespace icall::CullingGroup
