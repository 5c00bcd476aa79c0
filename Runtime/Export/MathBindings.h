#pragma once
// The math and random internal calls: matrix construction and inversion, frustum decomposition,
// spherical interpolation, Euler conversion, look rotation, powers of two, gamma conversion, Perlin
// noise and the engine's global random numbers. Structures travel by pointer, results through the
// trailing out pointer; everything is computed on stack values (no allocation). The random members
// draw from the global generator, which has no lock: main thread.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The zero-length threshold of the bindings (bits 0x3727C5AC).
inline constexpr float kBindingsLengthEpsilon = 1e-5f;

void Matrix4x4_DecomposeProjection_Injected(const Matrix4x4f* matrix, FrustumPlanes* out);
void Matrix4x4_TRS_Injected(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                            Matrix4x4f* out);
void Matrix4x4_Inverse_Injected(const Matrix4x4f* matrix, Matrix4x4f* out);
void Matrix4x4_Ortho_Injected(float left, float right, float bottom, float top, float zNear, float zFar,
                              Matrix4x4f* out);
void Matrix4x4_Perspective_Injected(float fov, float aspect, float zNear, float zFar, Matrix4x4f* out);
void Matrix4x4_Frustum_Injected(float left, float right, float bottom, float top, float zNear, float zFar,
                                Matrix4x4f* out);

void Vector3_Slerp_Injected(const Vector3f* a, const Vector3f* b, float t, Vector3f* out);
void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent);

void Quaternion_FromToRotation_Injected(const Vector3f* from, const Vector3f* to, Quaternionf* out);
void Quaternion_Inverse_Injected(const Quaternionf* q, Quaternionf* out);
void Quaternion_Slerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out);
void Quaternion_SlerpUnclamped_Injected(const Quaternionf* a, const Quaternionf* b, float t,
                                        Quaternionf* out);
void Quaternion_Lerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out);
void Quaternion_Internal_FromEulerRad_Injected(const Vector3f* euler, Quaternionf* out);
void Quaternion_Internal_ToEulerRad_Injected(const Quaternionf* q, Vector3f* out);
void Quaternion_AngleAxis_Injected(float angle, const Vector3f* axis, Quaternionf* out);
void Quaternion_LookRotation_Injected(const Vector3f* forward, const Vector3f* upwards, Quaternionf* out);

// Both in 32-bit unsigned arithmetic: every int32 is defined (0 and values above 2^31 give 0 from
// NextPowerOfTwo; negatives are taken as their unsigned bits).
int32_t Mathf_ClosestPowerOfTwo(int32_t value);
int32_t Mathf_NextPowerOfTwo(int32_t value);
float Mathf_GammaToLinearSpace(float value);
float Mathf_PerlinNoise(float x, float y);

float Random_get_value();
float Random_Range(float min, float max);
int32_t Random_RandomRangeInt(int32_t min, int32_t max);
void Random_get_insideUnitSphere_Injected(Vector3f* out);
void Random_get_rotation_Injected(Quaternionf* out);
// Seeds the global state as RandomSeed does, from the seed's bits taken unsigned: a seeded run
// repeats its draws.
void Random_InitState(int32_t seed);
