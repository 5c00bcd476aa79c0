#pragma once
// The operations of the mix on value arrays: copies, mask algebra, the weighted accumulation of mixer
// inputs with its finishing step, layer blending (override and additive), reference subtraction and weighted
// deltas, whole and restricted to one position, quaternion and scale index.
//
// Counts: an operation acts on the entries every array it reads or writes has (the smallest count of the
// kind); an index-restricted operation skips an index of -1 or one past any of those counts. In a layer
// blend, defaults given as null, or shorter than the destination, stand for the values a new array holds
// (positions and floats 0, the identity rotation, scales 1, ints 0); in finishing they add nothing.
//
// Positions and scales are 16-byte slots handled as four floats (the fourth takes part in the arithmetic);
// quaternions are (x, y, z, w) and multiply by the Hamilton product; normalising a quaternion of (almost) no
// length gives (0, 0, 0, 1). The weighted quaternion of q by w is the normalised (w·x, w·y, w·z, q.w).
//
// The functions in vovoraz run on 16-byte SIMD lanes; those in vovoraz::scalar do the same arithmetic one
// float at a time and are the reference the SIMD forms are checked against. Nothing allocates. Threads: no
// shared state; the arrays of one call must not be written by another thread meanwhile.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/ValueArray.h"

namespace vovoraz
{

// --- copies ---------------------------------------------------------------------------------------------

// All six kinds, each over the smaller of the two counts.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Positions, quaternions, scales, floats and ints whose mask flag is set; bools are not copied.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyFloatsClamped(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination,
                                const ValueArrayMask& mask);
// For each destination value i whose map[i] is not -1: when source value map[i] has the same type code, its
// value goes from the source index to the destination index the constants name. map has one entry per
// destination value; entries out of range are skipped.
void ValueArrayCopyByMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                         const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                         const int32_t* map);
// The same with the map indexed by the source value: source value i goes to destination value map[i].
void ValueArrayCopyByMapReverse(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                                const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                                const int32_t* map);

// --- masks and weights ----------------------------------------------------------------------------------

void ValueArrayMaskFill(ValueArrayMask& mask, bool value);
void ValueArrayMaskClear(ValueArrayMask& mask);
void ValueArrayMaskFillFloats(ValueArrayMask& mask, bool value);
void ValueArrayMaskClearFloats(ValueArrayMask& mask);
void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination);
// destination = destination OR / AND source, flag by flag.
void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskInvert(ValueArrayMask& mask);
// Every byte of the five weight arrays becomes value (0 in practice, which is weight 0).
void ValueArrayWeightClear(ValueArrayWeight& weights, uint8_t value);

// --- index-restricted copies and masks ------------------------------------------------------------------

void ValueArrayCopyAt(const ValueArray& source, ValueArray& destination, int32_t positionIndex,
                      int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayMaskCopyAt(const ValueArrayMask& source, ValueArrayMask& destination, int32_t positionIndex,
                          int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayMaskClearAt(ValueArrayMask& mask, int32_t positionIndex, int32_t quaternionIndex,
                           int32_t scaleIndex);
void ValueArrayMaskSetAt(ValueArrayMask& mask, int32_t positionIndex, int32_t quaternionIndex,
                         int32_t scaleIndex, bool value);

// --- mixing ---------------------------------------------------------------------------------------------
// Accumulation (a mixer's inputs, each with its weight w): for each entry the source provides, an entry the
// destination does not hold yet starts at zero and weight 0 (ints at weight -1) and becomes held; then
// positions, scales and floats add w × source, quaternions add ±w × source (the sign that keeps the sum on
// the side of the source), and an int takes the source value when w exceeds its weight (so on equal weights
// the earlier input stays). Bools are not mixed.
//
// Finishing (once after all inputs): each held entry whose weight is below 1 adds (1 − weight) × its default
// when defaults are given (quaternions on the side of the sum); every held quaternion is then normalised.
//
// Layer blend (a layer of weight w over the layers below): for each entry the source provides, base is the
// destination value when held, else the default. Additive: base + w × source, quaternions base ⊗ (weighted
// source by w). Override: base + w × (source − base) for w < 1, quaternions the normalised
// base + w × (±source − base); source unchanged for w ≥ 1. The entry becomes held. An int takes the source
// value and becomes held when w > 0.5; otherwise it takes base and keeps the held state it had.
//
// Reference subtraction: held positions, scales and floats subtract the reference; quaternions become the
// normalised conjugate(reference) ⊗ value. Weighted delta: held positions, scales and floats add
// w × (a − b); quaternions become the normalised destination ⊗ (weighted conjugate(b) ⊗ a by w).

void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& destination,
                          ValueArrayMask& destinationMask, ValueArrayWeight& destinationWeights, float w);
void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& sourceMask,
                                ValueArray& destination, ValueArrayMask& destinationMask,
                                ValueArrayWeight& destinationWeights, float w);
void ValueArrayFinishAccumulate(const ValueArray* defaults, const ValueArrayMask& mask,
                                const ValueArrayWeight& weights, ValueArray& destination);
void ValueArrayFinishAccumulateFloats(const ValueArray* defaults, const ValueArrayMask& mask,
                                      const ValueArrayWeight& weights, ValueArray& destination);
void ValueArrayBlend(const ValueArray* defaults, const ValueArray& source, const ValueArrayMask& sourceMask,
                     bool additive, ValueArray& destination, ValueArrayMask& destinationMask, float w);
void ValueArrayBlendFloats(const ValueArray* defaults, const ValueArray& source,
                           const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,
                           ValueArrayMask& destinationMask, float w);
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArraySubtractReferenceFloats(const ValueArray& reference, const ValueArrayMask& mask,
                                       ValueArray& values);
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                        ValueArray& destination, float w);
void ValueArrayAddDeltaFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                              ValueArray& destination, float w);
void ValueArrayAccumulateAt(const ValueArray& source, const ValueArrayMask& sourceMask,
                            ValueArray& destination, ValueArrayMask& destinationMask,
                            ValueArrayWeight& destinationWeights, float w, int32_t positionIndex,
                            int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayFinishAccumulateAt(const ValueArray* defaults, const ValueArrayMask& mask,
                                  const ValueArrayWeight& weights, ValueArray& destination,
                                  int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayBlendAt(const ValueArray* defaults, const ValueArray& source, const ValueArrayMask& sourceMask,
                       bool additive, ValueArray& destination, ValueArrayMask& destinationMask, float w,
                       int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex);
void ValueArraySubtractReferenceAt(const ValueArray& reference, const ValueArrayMask& mask,
                                   ValueArray& values, int32_t positionIndex, int32_t quaternionIndex,
                                   int32_t scaleIndex);
void ValueArrayAddDeltaAt(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                          ValueArray& destination, float w, int32_t positionIndex, int32_t quaternionIndex,
                          int32_t scaleIndex);

// The same operations one float at a time.
namespace scalar
{
void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& destination,
                          ValueArrayMask& destinationMask, ValueArrayWeight& destinationWeights, float w);
void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& sourceMask,
                                ValueArray& destination, ValueArrayMask& destinationMask,
                                ValueArrayWeight& destinationWeights, float w);
void ValueArrayFinishAccumulate(const ValueArray* defaults, const ValueArrayMask& mask,
                                const ValueArrayWeight& weights, ValueArray& destination);
void ValueArrayFinishAccumulateFloats(const ValueArray* defaults, const ValueArrayMask& mask,
                                      const ValueArrayWeight& weights, ValueArray& destination);
void ValueArrayBlend(const ValueArray* defaults, const ValueArray& source, const ValueArrayMask& sourceMask,
                     bool additive, ValueArray& destination, ValueArrayMask& destinationMask, float w);
void ValueArrayBlendFloats(const ValueArray* defaults, const ValueArray& source,
                           const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,
                           ValueArrayMask& destinationMask, float w);
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArraySubtractReferenceFloats(const ValueArray& reference, const ValueArrayMask& mask,
                                       ValueArray& values);
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                        ValueArray& destination, float w);
void ValueArrayAddDeltaFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                              ValueArray& destination, float w);
void ValueArrayAccumulateAt(const ValueArray& source, const ValueArrayMask& sourceMask,
                            ValueArray& destination, ValueArrayMask& destinationMask,
                            ValueArrayWeight& destinationWeights, float w, int32_t positionIndex,
                            int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayFinishAccumulateAt(const ValueArray* defaults, const ValueArrayMask& mask,
                                  const ValueArrayWeight& weights, ValueArray& destination,
                                  int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex);
void ValueArrayBlendAt(const ValueArray* defaults, const ValueArray& source, const ValueArrayMask& sourceMask,
                       bool additive, ValueArray& destination, ValueArrayMask& destinationMask, float w,
                       int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex);
void ValueArraySubtractReferenceAt(const ValueArray& reference, const ValueArrayMask& mask,
                                   ValueArray& values, int32_t positionIndex, int32_t quaternionIndex,
                                   int32_t scaleIndex);
void ValueArrayAddDeltaAt(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                          ValueArray& destination, float w, int32_t positionIndex, int32_t quaternionIndex,
                          int32_t scaleIndex);

} // namespace scalar

} // namespace vovoraz
