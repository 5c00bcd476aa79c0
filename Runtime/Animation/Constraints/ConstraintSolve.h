#pragma once
// The constraint solve: the parallel half of constraint evaluation. For each record of a batch it
// reads the world transforms of the sources straight from the transform hierarchies, computes the
// constrained transform's new local position, rotation or scale and writes it, with a mask of the
// channels it produced, into the record's output slot. It never writes a transform: the manager
// applies the outputs on the main thread once the job is done.
//
// Results are the same bits on every host: sines, cosines, logarithms and powers come from the
// fixed polynomials below rather than the C library, and nothing depends on the batch split.
//
// Threads: batches run concurrently on job workers; each writes only its own records' outputs and
// masks, and every hierarchy is read only while the job runs (the manager waits before writing).

#include <cstdint>

#include "Runtime/Animation/Constraints/ConstraintJobRecord.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Math/Quaternion.h"

// Output mask bits.
inline constexpr int32_t kConstraintOutputPosition = 1;
inline constexpr int32_t kConstraintOutputRotation = 2;
inline constexpr int32_t kConstraintOutputScale = 4;

struct alignas(16) ConstraintOutputTransform
{
    Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f scale{1.0f, 1.0f, 1.0f, 0.0f};
};

struct ConstraintJobData
{
    JobBatchRange batches[kJobMaxBatchCount] = {};
    dynamic_array<ConstraintJobRecord> records{kMemDynamicArray};
    dynamic_array<ConstraintOutputTransform> outputs{kMemDynamicArray};
    dynamic_array<int32_t> outputMasks{kMemDynamicArray};
};

// Sizes outputs and masks to the records (identity outputs, masks 0).
void ConstraintJobDataPrepareOutputs(ConstraintJobData& data);

// Solves the records of data.batches[batchIndex]; the job system's per-iteration entry.
void ConstraintJob(ConstraintJobData* data, unsigned batchIndex);
// Solves one record into its output slot and returns the mask.
int32_t ConstraintSolveRecord(const ConstraintJobRecord& record, ConstraintOutputTransform& output);

// The shortest rotation turning direction a into direction b (identity for degenerate input).
Quaternionf FromToRotation(const Vector3f& a, const Vector3f& b);
// Divides a world scale into the space of the transform at `index` (its ancestors first); a local
// scale component not above 1e-9 in magnitude makes the component 0.
Vector3f InverseTransformScale(const TransformHierarchy* hierarchy, int32_t index, const Vector3f& scale);
// Euler angles in degrees to a quaternion, Z applied first, then X, then Y.
Quaternionf EulerToQuaternion(const Vector3f& degrees);

// The sign pattern of the Euler composition per rotation order, two four-lane vectors each.
struct EulerSignPattern
{
    Vector4f first;
    Vector4f second;
};
const EulerSignPattern& GetEulerSignPattern(int order);

// The solve's numeric helpers, exposed for tests.
// sin and cos of an angle in radians.
void ConstraintSinCos(float radians, float& sine, float& cosine);
// sign(x) · |x|^e (sign(0) = 0).
float ConstraintSignedPow(float x, float e);
// 2^y.
float ConstraintExp2(float y);
// log2(x) for x > 0.
float ConstraintLog2(float x);

// Splits the records into batchCount batches (at most 16), runs ConstraintJob over them on the job
// workers and waits for it; without a job system the batches run here, in order. Main thread.
void RunConstraintJob(ConstraintJobData& data, int batchCount);
