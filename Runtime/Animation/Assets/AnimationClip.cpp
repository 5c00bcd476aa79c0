/*
 * Implements the animation clip: its curve lists, the queries answered from its compiled constant,
 * the firing of its events and its stored form. Curves are kept in one list per kind, while
 * duration, looping and speeds come from m_MuscleClip; a constant read from stored data lies in
 * m_ClipAllocator, so pointer, size and allocator are reset together. The Add functions only
 * append, so a caller follows them with NotifyClipModified, which tells users, forgets the cached
 * range and runs the changed hook. One Transfer template serves writing, reading, reference
 * remapping and type trees, and its order of steps is the stored layout.
 */
#include "Runtime/Animation/Assets/AnimationClip.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/Animation/Assets/AnimationClipConversions.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/AnimationClipTransfer.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Assets/AvatarMask.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Start lies above stop, which no real range has. Infinities also compare equal to themselves, so
// SameRange recognises this marker, which it could not do with NaN.
constexpr AnimationClipRange kRangeNotComputed{kInfinity, -kInfinity};
// Meta flags of the stored form: the two compression flags, and the curve and event lists.
constexpr uint32_t kClipFlagMeta = 0x10;
constexpr uint32_t kClipListMeta = 1;
// Index table entries from here on are generic animator values past the fourteen root values.
constexpr int kFirstHumanIndex = 14;

// A single hook shared by all clips; null means none is set. It is called with the clip after a
// change, and with a null clip when one is going away.
ClipChangedHook s_ClipChangedHook = nullptr;
// Exact comparison is enough, because the marker is assigned as it is and never calculated.
bool SameRange(const AnimationClipRange& a, const AnimationClipRange& b)
{
    return a.start == b.start && a.stop == b.stop;
}

// The animation area's start: the module is in its slot before any class's initialise callback
// registers a property binding with it; the clip class's clean-up stops it again.
bool RegisterAnimationAssetClasses()
{
    StartAnimationModule();
    // Motion comes first because the clip class derives from it. The chain stops at the first
    // class that fails, and the ones after it are then not registered.
    return Motion::RegisterMotionClass("Animation") &&
           AnimationClip::RegisterAnimationClipClass("Animation") &&
           RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation") &&
           AvatarMask::RegisterAvatarMaskClass("Animation") && Avatar::RegisterAvatarClass("Animation");
}
} // namespace

// One entry registers all five asset classes, which keeps their order fixed and the module start
// ahead of them.
REGISTER_ENGINE_CLASS("AnimationClip", kEngineClassOrderBehaviours + 20, &RegisterAnimationAssetClasses);

// ---- Hooks ----

void SetClipChangedHook(ClipChangedHook hook)
{
    s_ClipChangedHook = hook;
}

ClipChangedHook GetClipChangedHook()
{
    return s_ClipChangedHook;
}

// ---- Legacy state list ----

size_t AnimationStateList::size() const
{
    // Counted by walking the list, so the cost grows with its length.
    size_t count = 0;
    // The list is a ring closed by m_Root, which is not an element itself. An empty list has the
    // root pointing at itself, and the loop ends at once.
    for (const AnimationStateLink* link = m_Root.next; link != &m_Root; link = link->next)
        ++count;
    return count;
}

void AnimationStateList::PushBack(AnimationStateLink& link)
{
    // A link can sit in one list only, so it is first taken out of wherever it is. Pushing a link
    // already in this list moves it to the end.
    Unlink(link);
    link.previous = m_Root.previous;
    link.next = &m_Root;
    // The old last link has to be reached through m_Root.previous before the next line overwrites
    // that pointer. In an empty list it is the root itself, so root.next becomes the new link.
    m_Root.previous->next = &link;
    m_Root.previous = &link;
}

void AnimationStateList::Unlink(AnimationStateLink& link)
{
    // Without this check, unlinking a link that is in no list would write through null neighbours.
    if (!link.IsLinked())
        return;
    link.previous->next = link.next;
    link.next->previous = link.previous;
    // Null neighbours mark the link as free, which makes a second Unlink do nothing.
    link.previous = link.next = nullptr;
}

void AnimationStateList::UnlinkAll()
{
    AnimationStateLink* link = m_Root.next;
    while (link != &m_Root)
    {
        // Read before the link is reset, or the walk would lose its way to the rest.
        AnimationStateLink* next = link->next;
        link->previous = link->next = nullptr;
        link = next;
    }
    m_Root.previous = m_Root.next = &m_Root;
}

// ---- The clip ----

IMPLEMENT_OBJECT_CLASS(AnimationClip, kAnimationClipClassID, "", kObjectClassNone)

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode), m_ClipAllocator(label), m_CachedRange(kRangeNotComputed)
{
}

AnimationClip::~AnimationClip()
{
    // Releases the constant's memory along with the binding constant.
    ClearMuscleClip();
}

bool AnimationClip::RegisterAnimationClipClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AnimationClip::InitializeClass;
    // Balances the StartAnimationModule call made just before the classes are registered.
    extras.cleanup = &StopAnimationModule;
    return RegisterClass(moduleName, extras);
}

void AnimationClip::InitializeClass()
{
    // Data stored under the first name is read into the field with the second.
    RegisterRenamedField(kClassName, "m_UseCompression", "m_Compressed");
    RegisterRenamedField(kClassName, "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::MainThreadCleanup()
{
    // The hook runs while the states are still linked, so it can walk the list of those using this
    // clip. Unlinking first would hand it an empty list.
    if (s_ClipChangedHook != nullptr)
        s_ClipChangedHook(nullptr, m_AnimationStates);
    // The links belong to the states, which may outlive the clip, so none may keep pointing at
    // this root.
    m_AnimationStates.UnlinkAll();
    SendMessageToUsers(kDidDeleteMotionMessage);
    Super::MainThreadCleanup();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SendMessageToUsers(kDidModifyMotionMessage);
    // Reset before the hook runs, so that a hook asking for the range gets one calculated from the
    // loaded data.
    m_CachedRange = kRangeNotComputed;
    RunClipChangedHook();
}

void AnimationClip::SetName(const char* name)
{
    // A null name counts as empty. The comparison has to come before the base call, which replaces
    // the name that GetName returns; setting the same name again sends no message.
    const bool changed = std::strcmp(name != nullptr ? name : "", GetName()) != 0;
    Super::SetName(name);
    if (changed)
        SendMessageToUsers(kDidModifyMotionMessage);
}

void AnimationClip::RunClipChangedHook()
{
    if (s_ClipChangedHook != nullptr)
        s_ClipChangedHook(this, m_AnimationStates);
}

float AnimationClip::GetClipDuration() const
{
    // A clip without a compiled constant has duration 0, even if it holds curves.
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const vovoraz::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed() const
{
    // Scales the average speed by 1 + (w / 2)², w being the average angular speed. With speed 2
    // and w = 1 the result is 2 * 1.25 = 2.5; without turning it is the plain speed.
    const double turn = 0.5 * static_cast<double>(GetAverageAngularSpeed());
    return static_cast<float>(static_cast<double>(Magnitude(GetAverageSpeed())) * (1.0 + turn * turn));
}

bool AnimationClip::IsHumanMotion() const
{
    // With no constant to inspect, the float curves decide.
    if (m_MuscleClip == nullptr)
        return FloatCurvesBindHumanValues(m_FloatCurves);
    // Entries below 14 are root values, which generic clips can have too, so they prove nothing.
    // One used entry past them, that is one other than -1, makes the clip human.
    for (size_t i = kFirstHumanIndex; i < vovoraz::ClipMuscleConstant::kIndexCount; ++i)
        if (m_MuscleClip->m_IndexArray[i] != -1)
            return true;
    return false;
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

void AnimationClip::GetAnimationClips(AnimationClipReferences& clips)
{
    clips.push_back(PPtr<AnimationClip>(this));
}

bool AnimationClip::IsEmpty() const
{
    // Goes by the compiled constant alone: a clip with curves but no constant counts as empty.
    return m_MuscleClip == nullptr || m_MuscleClip->m_ValueArrayCount == 0;
}

// Hands out pointers to the clip's own lists, not copies, so the result must not outlive the clip
// or be kept across changes to it.
AnimationClipCurveLists AnimationClip::CurveLists() const
{
    AnimationClipCurveLists lists;
    lists.rotation = &m_RotationCurves;
    lists.euler = &m_EulerCurves;
    lists.position = &m_PositionCurves;
    lists.scale = &m_ScaleCurves;
    lists.floats = &m_FloatCurves;
    lists.pptrs = &m_PPtrCurves;
    return lists;
}

AnimationClipRange AnimationClip::GetRange()
{
    // Calculated on first request and kept until a change resets it to the marker.
    if (!SameRange(m_CachedRange, kRangeNotComputed))
        return m_CachedRange;
    AnimationClipRange constantRange{};
    // Legacy clips go by their curves and events even when a constant is present.
    const bool useConstant = !m_Legacy && m_MuscleClip != nullptr;
    if (useConstant)
        constantRange = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    // Curves, events and sample rate all feed the range, so whoever changes one of them must also
    // have the cached value forgotten.
    m_CachedRange = ComputeAnimationClipRange(CurveLists(), m_Events, m_SampleRate,
                                              useConstant ? &constantRange : nullptr);
    return m_CachedRange;
}

void AnimationClip::ForgetCachedRange()
{
    m_CachedRange = kRangeNotComputed;
}

void AnimationClip::SetMuscleClip(vovoraz::ClipMuscleConstant* constant, uint32_t size)
{
    // Only exchanges pointer and size: the previous constant is not released and nobody is told.
    // NotifyClipModified(false) reports the change while keeping the new constant.
    m_MuscleClip = constant;
    m_MuscleClipSize = size;
}

void AnimationClip::ClearMuscleClip()
{
    // The pointer is cleared along with the memory behind it, so the queries above fall back to
    // their defaults instead of reading released data.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Release();
    m_ClipBindingConstant.Clear();
}

void AnimationClip::NotifyClipModified(bool clearCompiled)
{
    // Pass true when the constant no longer matches the curves. It is dropped before the message
    // goes out, so users who respond do not pick up the old one.
    if (clearCompiled)
        ClearMuscleClip();
    SendMessageToUsers(kDidModifyMotionMessage);
    m_CachedRange = kRangeNotComputed;
    RunClipChangedHook();
}

void AnimationClip::ClearCurves()
{
    // Records are destroyed from the last to the first.
    m_RotationCurves.resize(0);
    m_EulerCurves.resize(0);
    m_PositionCurves.resize(0);
    m_ScaleCurves.resize(0);
    m_FloatCurves.resize(0);
    m_PPtrCurves.resize(0);
    // The constant goes with the curves, after which IsEmpty returns true and the duration is 0.
    NotifyClipModified(true);
}

namespace
{
// Shared by the rotation, position, scale and Euler lists. A null path is stored as an empty one,
// and false means no record could be added. Nothing is reported to users, so many curves can be
// added before a single notification.
template <class Record, class Curve>
bool AppendTransformCurve(dynamic_array<Record, 16>& list, const Curve& curve, const char* path)
{
    Record* record = AddCurveRecord(list);
    if (record == nullptr)
        return false;
    record->curve = curve;
    record->path = path != nullptr ? path : "";
    return true;
}
} // namespace

bool AnimationClip::AddRotationCurve(const AnimationCurveQuaternion& curve, const char* path)
{
    return AppendTransformCurve(m_RotationCurves, curve, path);
}

bool AnimationClip::AddPositionCurve(const AnimationCurveVector3& curve, const char* path)
{
    return AppendTransformCurve(m_PositionCurves, curve, path);
}

bool AnimationClip::AddScaleCurve(const AnimationCurveVector3& curve, const char* path)
{
    return AppendTransformCurve(m_ScaleCurves, curve, path);
}

bool AnimationClip::AddEulerCurve(const AnimationCurveVector3& curve, const char* path)
{
    return AppendTransformCurve(m_EulerCurves, curve, path);
}

bool AnimationClip::AddFloatCurve(const AnimationCurve& curve, const char* path,
                                  const RuntimeTypeRecord* type, const char* attribute,
                                  const MonoScriptReference& script)
{
    // Unlike the transform curves, a float curve also has to name its target type, attribute and
    // script, since the list it is in does not say what it drives.
    FloatCurve* record = AddCurveRecord(m_FloatCurves);
    if (record == nullptr)
        return false;
    record->curve = curve;
    record->path = path != nullptr ? path : "";
    record->classID = type;
    record->attribute = attribute != nullptr ? attribute : "";
    record->script = script;
    return true;
}

bool AnimationClip::AddPPtrCurve(const PPtrCurve& curve)
{
    PPtrCurve* record = AddCurveRecord(m_PPtrCurves);
    if (record == nullptr)
        return false;
    record->path = curve.path;
    record->attribute = curve.attribute;
    record->classID = curve.classID;
    record->script = curve.script;
    record->curve = curve.curve;
    return true;
}

namespace
{
// Carries the sender, target and context through the single untyped pointer that the range walk
// passes to its callback.
struct FireTarget
{
    AnimationEventSender sender;
    Object* target;
    const AnimationEventContext* context;
};

void SendFiredEvent(const AnimationEvent& event, void* userData)
{
    const auto* fire = static_cast<const FireTarget*>(userData);
    fire->sender(event, fire->target, nullptr, *fire->context);
}
} // namespace

void AnimationClip::FireAnimationEvents(const AnimationEventRange& range, Object* target)
{
    const AnimationEventSender sender = GetAnimationEventSender();
    // With no sender installed there is nobody to deliver to, so the events are not even searched.
    if (sender == nullptr)
        return;
    // A local, so its address may be used only until this function returns.
    const FireTarget fire{sender, target, &range.context};
    // Duration and looping come from the compiled constant; without one the clip fires as a
    // non-looping clip of length 0.
    FireAnimationEventsInRange(m_Events, GetClipDuration(), IsLooping(), range, &SendFiredEvent,
                               (void*)&fire);
}

// ---- Compressed rotation curves ----

namespace
{
// Compressed clips cannot hold keys before 0.
constexpr float kNegativeKeyTimeLimit = -0.00001f;
} // namespace

bool AnimationClip::CompressRotationCurves(CompressedRotationCurves& out) const
{
    if (!out.resize(m_RotationCurves.size()))
        return false;
    bool warned = false;
    bool compressed = true;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& record = m_RotationCurves[i];
        // Looks only at the first key, the earliest when keys are in time order. The small
        // tolerance lets rounding through: -0.000005 passes while -0.01 warns. One message covers
        // the whole clip, however many curves are affected.
        if (!warned && !record.curve.m_Curve.empty() && record.curve.m_Curve[0].time < kNegativeKeyTimeLimit)
        {
            LogStringWithMode(
                kLogModeLog, __LINE__, GetInstanceID(),
                "Animation Clip %s contains negative time keys. This may cause your animation to "
                "look wrong, as negative time keys are not supported in compressed animation clips!",
                GetName());
            warned = true;
        }
        // Compress stands on the left of the && so that it runs for each record, even after an
        // earlier one failed. The result is true only if all succeeded.
        compressed = out[i].Compress(record) && compressed;
    }
    return compressed;
}

bool AnimationClip::DecompressRotationCurves(const CompressedRotationCurves& compressed)
{
    // Replaces the whole list: its size becomes that of the compressed one, so an empty input
    // empties the rotation curves.
    if (!m_RotationCurves.resize(compressed.size()))
        return false;
    bool restored = true;
    for (size_t i = 0; i < compressed.size(); ++i)
        restored = compressed[i].Decompress(m_RotationCurves[i]) && restored;
    return restored;
}

// ---- Stored form ----

template <class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    vovoraz::TransferMuscleClipPair(transfer, m_MuscleClipSize, m_MuscleClip, m_ClipAllocator);
    // The evaluation trusts the constant's indices and sizes: one read from a file that it could not
    // trust is dropped (logged once, naming the clip).
    if constexpr (TransferFunction::IsReading())
    {
        if (m_MuscleClip != nullptr && !vovoraz::CheckClipMuscleConstant(*m_MuscleClip, GetName()))
        {
            // The binding constant is left alone here, unlike in ClearMuscleClip, because Transfer
            // reads it right after this step.
            m_MuscleClip = nullptr;
            m_MuscleClipSize = 0;
            m_ClipAllocator.Release();
        }
    }
}

template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // Rotation curves are uncompressed in memory. A compressed clip stores an empty list in their
    // place and the compressed list after it, unless the transfer leaves the compressed list out.
    CompressedRotationCurves compressed(kMemTempAlloc);
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipListMeta);
        transfer.Align();
        // Still empty at this point. It is transferred all the same so that the layout has both
        // fields whether or not the clip is compressed.
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipListMeta);
        transfer.Align();
        return;
    }
    // Takes the place of the real list, so a write stores no uncompressed rotations and a read
    // does not touch m_RotationCurves here.
    QuaternionCurves stored(kMemTempAlloc);
    transfer.Transfer(stored, "m_RotationCurves", kClipListMeta);
    transfer.Align();
    if (transfer.HasOption(kTransferLeaveOutCompressedRotations))
        return;
    if constexpr (TransferFunction::IsWriting())
        CompressRotationCurves(compressed);
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipListMeta);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A type-checked read can meet data without the compressed field. Decompressing the empty
        // list would then wipe the rotation curves, so they are left as they are.
        bool found = true;
        if constexpr (TransferFunction::IsTypeCheckedRead())
            found = transfer.LastFieldClosed();
        if (found)
            DecompressRotationCurves(compressed);
    }
}

template <class TransferFunction>
void AnimationClip::ConvertOlderVersions(TransferFunction& transfer)
{
    // Runs before the constant is read, so for a newly loaded clip the float curves decide whether
    // it is human. Those must already have been read.
    if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
        RenameMotionCurvesToRootCurves(m_FloatCurves);
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Overrides the m_Legacy value read earlier. The conversion is also told whether the field
        // was found, so a missing type can be told from a stored 0. Data of version 4 passes
        // through both conversions, version 5 only through this one.
        int32_t animationType = 0;
        transfer.Transfer(animationType, "m_AnimationType");
        m_Legacy = LegacyFromStoredAnimationType(transfer.LastFieldClosed(), animationType);
    }
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAnimationClipVersion);
    transfer.Transfer(m_Legacy, "m_Legacy");
    // Has to precede the rotation curves, whose layout depends on this flag.
    transfer.Transfer(m_Compressed, "m_Compressed", kClipFlagMeta);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kClipFlagMeta);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kClipListMeta);
    transfer.Align();
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kClipListMeta);
    transfer.Align();
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kClipListMeta);
    transfer.Align();
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kClipListMeta);
    transfer.Align();
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kClipListMeta);
    transfer.Align();
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    // Only this kind of read matches fields by the stored type tree, so only here can an older
    // version be recognised and converted.
    if constexpr (TransferFunction::IsTypeCheckedRead())
        ConvertOlderVersions(transfer);
    // The constant holds no object references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferMuscleClip(transfer);
    // Holds what the constant's values bind to and is transferred even when the constant is
    // skipped for reference remapping.
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kClipListMeta);
    transfer.Align();
}

// One plain function per kind of transfer, each using the template for a single stream type. The
// VirtualTransfer overloads below forward to them, so a new field is added in Transfer alone.
void AnimationClipTransferWrite(AnimationClip& clip, StreamedBinaryWrite& transfer)
{
    clip.Transfer(transfer);
}
void AnimationClipTransferRead(AnimationClip& clip, StreamedBinaryRead& transfer)
{
    clip.Transfer(transfer);
}
void AnimationClipRemapPPtrs(AnimationClip& clip, ReferenceRemapTransfer& transfer)
{
    clip.Transfer(transfer);
}
void AnimationClipTransferTypeTree(AnimationClip& clip, TypeTreeBuilder& transfer)
{
    clip.Transfer(transfer);
}
void AnimationClipTransferSafeRead(AnimationClip& clip, TypeTreeReader& transfer)
{
    clip.Transfer(transfer);
}

void AnimationClip::VirtualTransfer(StreamedBinaryWrite& transfer)
{
    AnimationClipTransferWrite(*this, transfer);
}
void AnimationClip::VirtualTransfer(StreamedBinaryRead& transfer)
{
    AnimationClipTransferRead(*this, transfer);
}
void AnimationClip::VirtualTransfer(ReferenceRemapTransfer& transfer)
{
    AnimationClipRemapPPtrs(*this, transfer);
}
void AnimationClip::VirtualTransfer(TypeTreeBuilder& transfer)
{
    AnimationClipTransferTypeTree(*this, transfer);
}
void AnimationClip::VirtualTransfer(TypeTreeReader& transfer)
{
    AnimationClipTransferSafeRead(*this, transfer);
}
// The JSON forms are routed by the macro instead of through a function of their own.
OBJECT_TRANSFER_ROUTE(AnimationClip, JSONWrite)
OBJECT_TRANSFER_ROUTE(AnimationClip, JSONRead)
