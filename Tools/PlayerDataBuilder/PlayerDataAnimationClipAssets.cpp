// The described animation clips made as objects (the reading and checking is PlayerDataAnimationClips.cpp).
#include "Tools/PlayerDataBuilder/PlayerDataAnimationClips.h"

#include <type_traits>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// The first components of a described value as a key value of the curve's type.
template <class T>
T ValueOf(const std::array<float, 4>& value)
{
    // The branch is picked at compile time, so each instantiation holds just the return of its own
    // type. A float takes value[0] alone, a Vector3f the first three numbers, and any other type
    // falls through to the four-number quaternion: {1, 2, 3, 0} read as a Vector3f gives (1, 2,
    // 3).
    if constexpr (std::is_same_v<T, float>)
        return value[0];
    else if constexpr (std::is_same_v<T, Vector3f>)
        return Vector3f(value[0], value[1], value[2]);
    else
        return Quaternionf(value[0], value[1], value[2], value[3]);
}

// Keys are appended in the order given, with no sort, because ReadKeys has already required
// ascending time. T has to match the width the keys were read with: float for 1, Vector3f for 3,
// Quaternionf for 4.
template <class T>
AnimationCurveTpl<T> CurveOf(const std::vector<DescribedKey>& keys)
{
    AnimationCurveTpl<T> curve;
    for (const DescribedKey& described : keys)
    {
        KeyframeTpl<T> key(described.time, ValueOf<T>(described.value));
        key.inSlope = ValueOf<T>(described.inSlope);
        key.outSlope = ValueOf<T>(described.outSlope);
        // A key described in its four-part form keeps the mode and weights that the KeyframeTpl
        // constructor gave it. The seven-part form replaces all three together.
        if (described.hasWeights)
        {
            key.weightedMode = described.weightedMode;
            key.inWeight = ValueOf<T>(described.inWeight);
            key.outWeight = ValueOf<T>(described.outWeight);
        }
        curve.m_Curve.push_back(key);
    }
    return curve;
}

// On false, error is set and the clip stays partly filled, as nothing is rolled back here. The
// reference pose clip is not set at this stage, since it may be a clip that has not been made yet;
// MakeDescribedAnimationClips adds it afterwards.
bool FillClip(const DescribedAnimationClip& described, AnimationClip& clip,
              const FindDescribedObject& findObject, std::string& error)
{
    clip.SetName(described.name.c_str());
    clip.SetSampleRate(described.sampleRate);
    clip.SetWrapMode(described.wrapMode);
    clip.SetLegacy(described.legacy);
    clip.SetCompressed(described.compressed);
    const DescribedClipSettings& from = described.settings;
    AnimationClipSettings settings;
    settings.m_StartTime = from.startTime;
    settings.m_StopTime = from.stopTime;
    settings.m_OrientationOffsetY = from.orientationOffsetY;
    settings.m_Level = from.level;
    settings.m_CycleOffset = from.cycleOffset;
    settings.m_ReferencePoseTime = from.referencePoseTime;
    settings.m_LoopTime = from.loopTime;
    settings.m_LoopBlend = from.loopBlend;
    settings.m_LoopBlendOrientation = from.loopBlendOrientation;
    settings.m_LoopBlendPositionY = from.loopBlendPositionY;
    settings.m_LoopBlendPositionXZ = from.loopBlendPositionXZ;
    settings.m_KeepOriginalOrientation = from.keepOriginalOrientation;
    settings.m_KeepOriginalPositionY = from.keepOriginalPositionY;
    settings.m_KeepOriginalPositionXZ = from.keepOriginalPositionXZ;
    settings.m_HeightFromFeet = from.heightFromFeet;
    settings.m_Mirror = from.mirror;
    settings.m_HasReferencePose = from.hasReferencePose;
    clip.SetSettings(settings);
    clip.SetGenerateMotionCurves(described.generateMotionCurves);
    // The two vectors are passed as centre and extent, not as a minimum and a maximum corner.
    clip.SetBounds(
        AABB(Vector3f(described.boundsCenter[0], described.boundsCenter[1], described.boundsCenter[2]),
             Vector3f(described.boundsExtent[0], described.boundsExtent[1], described.boundsExtent[2])));
    // Gathers the result of the store calls below. Because && short-circuits, once one call is
    // refused no later curve is built or added, although the loops still run, and the failure is
    // reported once at the end.
    bool added = true;
    for (const DescribedCurve& curve : described.rotationCurves)
        added = added && clip.AddRotationCurve(CurveOf<Quaternionf>(curve.keys), curve.path.c_str());
    for (const DescribedCurve& curve : described.eulerCurves)
        added = added && clip.AddEulerCurve(CurveOf<Vector3f>(curve.keys), curve.path.c_str());
    for (const DescribedCurve& curve : described.positionCurves)
        added = added && clip.AddPositionCurve(CurveOf<Vector3f>(curve.keys), curve.path.c_str());
    for (const DescribedCurve& curve : described.scaleCurves)
        added = added && clip.AddScaleCurve(CurveOf<Vector3f>(curve.keys), curve.path.c_str());
    for (const DescribedCurve& curve : described.floatCurves)
        added = added && clip.AddFloatCurve(CurveOf<float>(curve.keys), curve.path.c_str(),
                                            TypeReferenceFromClassID(curve.classID), curve.attribute.c_str(),
                                            MonoScriptReference());
    // Object curves are put together here key by key, not by CurveOf, because each key's target
    // path must first be turned into a made object.
    for (const DescribedObjectCurve& describedCurve : described.pptrCurves)
    {
        PPtrCurve curve;
        curve.path = describedCurve.path.c_str();
        curve.attribute = describedCurve.attribute.c_str();
        curve.classID = TypeReferenceFromClassID(describedCurve.classID);
        for (const DescribedObjectKey& key : describedCurve.keys)
        {
            // ReadObjectCurve has already checked that the path is a described texture or sprite,
            // so null here means that the lookup found no object made for it. This returns at once
            // with its own error, which names the path, in place of the general one at the end.
            Object* target = findObject(key.target);
            if (target == nullptr)
            {
                error = described.where + ".pptrCurves: \"" + PrintableDescriptionText(key.target) +
                        "\" was not made";
                return false;
            }
            added = added && curve.curve.push_back(PPtrKeyframe{key.time, PPtr<Object>(target)});
        }
        // The clip gets the curve only if all its keys were stored, so a curve cut short is not
        // added.
        added = added && clip.AddPPtrCurve(curve);
    }
    for (const DescribedAnimationEvent& event : described.events)
    {
        // The record is first added to the clip's own event list and then filled in place. The
        // pointer is not kept beyond this round of the loop.
        AnimationEvent* record = AddCurveRecord(clip.GetEvents());
        if (record == nullptr)
        {
            added = false;
            break;
        }
        record->time = event.time;
        record->functionName = event.functionName.c_str();
        record->data = event.data.c_str();
        record->floatParameter = event.floatParameter;
        record->intParameter = event.intParameter;
        record->messageOptions = event.messageOptions;
    }
    if (!added)
        error = described.where + ": the clip's curves or events could not be stored";
    return added;
}
} // namespace

// Path IDs are handed out in the order of clips: with nextPathID 100, three clips get 100, 101 and
// 102. The parameter is a copy, so the caller must advance its own counter. On false, clips made
// earlier still exist and stay in listed.
bool MakeDescribedAnimationClips(const std::vector<DescribedAnimationClip>& clips, const MakeFileObject& make,
                                 const FindDescribedObject& findObject, int64_t nextPathID,
                                 std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    // Runs parallel to clips: made[i] comes from clips[i]. This holds because a failed clip ends
    // the function, and the pairing of references below relies on it.
    std::vector<AnimationClip*> made;
    for (const DescribedAnimationClip& described : clips)
    {
        const int64_t pathID = nextPathID++;
        auto* clip = static_cast<AnimationClip*>(make(AnimationClip::GetClassRuntimeType(), pathID));
        if (clip == nullptr)
        {
            error = described.where + ": the clip could not be made (is the animation area registered?)";
            return false;
        }
        if (!FillClip(described, *clip, findObject, error))
            return false;
        listed.emplace_back(described.path, pathID);
        made.push_back(clip);
    }
    // With every clip made, reference poses can name any of them; then each clip that is not legacy
    // is compiled, so that it is stored with its constant.
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const std::string& reference = clips[i].settings.referencePoseClip;
        if (reference.empty())
            continue;
        // The reader keeps clip paths unique and refuses unknown references, so one j matches. It
        // may lie before or after i, or be i itself.
        for (size_t j = 0; j < clips.size(); ++j)
        {
            if (clips[j].path != reference)
                continue;
            // The settings are read back, changed in one field and stored again, so that the
            // values FillClip set are kept.
            AnimationClipSettings settings = made[i]->GetSettings();
            settings.m_ReferencePoseClip = PPtr<Object>(made[j]);
            made[i]->SetSettings(settings);
        }
    }
    // A separate loop, so that all reference poses are in place before the first clip is compiled.
    for (AnimationClip* clip : made)
    {
        if (!clip->IsLegacy())
            vovoraz::EnsureMuscleClip(*clip);
    }
    return true;
}
