#pragma once
// The seam between the clip object and its compiled constant (ClipMuscleConstant). The clip keeps the
// constant's pointer and packed size (m_MuscleClip, m_MuscleClipSize); the constant's own unit, which
// owns its records, its allocator and its stored form, installs one table of functions here when the
// animation area starts, and the clip reaches everything else about the constant through it: the
// stored field pair "m_MuscleClipSize"/"m_MuscleClip" in each transfer kind (reading into the clip's
// allocator), the release of the constant with the clip's allocator, and the values the clip answers
// from the constant.
//
// While no table is installed a clip never has a constant: its queries give their neutral values, a
// write stores a size of 0 and no constant record, and a read that meets a stored size other than 0
// logs an error (the constant cannot be skipped without its reader) and leaves the clip without one.
//
// Threads: installed at start-up before any clip is read; read-only afterwards.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class AnimationClip;
class StreamedBinaryWrite;
class StreamedBinaryRead;
class TypeTreeBuilder;
class TypeTreeReader;
namespace vovoraz
{
struct ClipMuscleConstant;
}

// The values of a constant the clip answers with.
struct ClipConstantSummary
{
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float averageAngularSpeed = 0.0f;
    Vector3f averageSpeed{0.0f, 0.0f, 0.0f};
    bool loopTime = false;
    uint32_t valueCount = 0;             // the m_ValueArrayDelta count
    const int32_t* indexArray = nullptr; // the 200-entry index table
};

struct AnimationClipConstantHooks
{
    // The field pair in each kind. Reads create the constant in the clip's allocator when it has none
    // (AnimationClip::SetMuscleClip) and read into it.
    void (*write)(StreamedBinaryWrite& transfer, AnimationClip& clip) = nullptr;
    void (*read)(StreamedBinaryRead& transfer, AnimationClip& clip) = nullptr;
    void (*buildTypeTree)(TypeTreeBuilder& transfer, AnimationClip& clip) = nullptr;
    void (*checkedRead)(TypeTreeReader& transfer, AnimationClip& clip) = nullptr;
    // Frees the clip's constant with every block of its allocator.
    void (*release)(AnimationClip& clip) = nullptr;
    // The constant's values.
    ClipConstantSummary (*summarize)(const vovoraz::ClipMuscleConstant& constant) = nullptr;
};

// Installs the table (null puts back the empty one).
void SetAnimationClipConstantHooks(const AnimationClipConstantHooks* hooks);
const AnimationClipConstantHooks& GetAnimationClipConstantHooks();
