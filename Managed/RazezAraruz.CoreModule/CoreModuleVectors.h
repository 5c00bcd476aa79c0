#pragma once
// The engine's vector, rotation and matrix value types of the managed core module (RazezAraruz.Vector2
// to Matrix4x4): plain structures whose members lie in stream order, so a stored value is the memory
// image of the managed one (Matrix4x4 excepted: it holds column by column and streams row by row).
// Native code reads them at a field's address; the sizes are part of the managed layout.
//
// The arithmetic is inline single-precision C++ in the order the managed members define it (sums
// left to right, x first), so a call costs what the plain expression costs: nothing here allocates
// except ToString and Equals(object)'s caller's box. Operator == is tolerant (vectors: the squared
// length of the difference below 9.99999944e-11; quaternions: a dot product above 0.999999) and
// Equals exact (equal components, or both NaN). Indexers outside their range raise
// IndexOutOfRangeException and leave the value unchanged. The members over internal calls (slerp,
// Euler conversion, look rotations, inverses, projections) are defined in
// CoreModuleValueTypeStatics.cpp. The static getters (zero, one, identity, ...) return the constants
// the types' static storage holds (CoreModuleVectors.cpp); they never change, so the getters return
// them directly.
//
// Each type has its own header (CoreModuleVector2.h, CoreModuleVector3.h, CoreModuleVector4.h,
// CoreModuleQuaternion.h, CoreModuleMatrix4x4.h); this one gathers them for code that uses them all.
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
