#pragma once
// CompressedAnimationCurve: a rotation curve of an animation clip in packed bit vectors, as compressed
// clips store them.
//
// Threads: plain data, one thread at a time.

#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/CoreString.h"

// A rotation curve in packed form: key times in hundredths of a second as deltas from the previous
// key (from min(0, first time)), the key values as packed quaternions and the slopes as 6-bit floats
// (the in-slopes, followed by the out-slopes when some in-slope has a NaN component).
struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    // From the path of the animated transform and its quaternion keys. False (logged, this emptied)
    // when memory runs out.
    bool Compress(const core::string& path, const AnimationCurveQuaternion& curve);
    // Decoded times are not shifted back by the first key's negative time. Every key comes back with
    // weighted mode 0 and weights of 1/3. False (logged, path and curve unchanged) when the vectors
    // do not fit their bytes or disagree on the key count.
    bool Decompress(core::string& path, AnimationCurveQuaternion& curve) const;

    // The same for a clip's rotation curve record (members `path` and `curve`).
    template <class RotationCurve>
    bool Compress(const RotationCurve& source)
    {
        return Compress(source.path, source.curve);
    }
    template <class RotationCurve>
    bool Decompress(RotationCurve& destination) const
    {
        return Decompress(destination.path, destination.curve);
    }

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
