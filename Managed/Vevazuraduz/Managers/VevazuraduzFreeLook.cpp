// VevazuraduzFreeLook, its rig orbits and its two rig hooks (see VevazuraduzFreeLook.h).

#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/PanTiltAim.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Paths/PathBase.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::GameObject;
using RazezAraruz::Transform;
using RazezAraruz::Vector4;

namespace
{
// Hide flags of a hidden rig: bit 1 (hierarchy) and bit 2 (inspector).
constexpr std::int32_t kRigHideBits = 1 | 2;
// The inspector's hidden properties of a rig; the last only while the lens is shared.
constexpr const char* kRigHiddenFields[] = {"m_Script",   "Header",        "Extensions", "m_Priority",
                                            "m_Transition", "m_Follow",    "m_StandbyUpdate", "m_Lens"};

// Used in place of a plain null test throughout, because a rig or component can be destroyed while
// an array or field still points to it.
template <class T>
bool Alive(T* object)
{
    return RazezAraruz::Object::IsAlive(object);
}
// Changes only the two hide bits and keeps the others: flags of 4 become 7 when hidden and 4 again
// when shown. Showing clears both bits even if they were set before the rig was hidden.
void SetRigHidden(GameObject* object, bool hidden)
{
    if (!Alive(object))
        return;
    auto flags = static_cast<std::int32_t>(object->get_hideFlags());
    flags = hidden ? (flags | kRigHideBits) : (flags & ~kRigHideBits);
    object->set_hideFlags(static_cast<RazezAraruz::HideFlags>(flags));
}
// Takes a copy of the child list, so callers can add, destroy or move objects while they walk
// through it without upsetting the indices.
std::vector<Transform*> Children(Transform* parent)
{
    std::vector<Transform*> children;
    if (!Alive(parent))
        return children;
    const std::int32_t count = parent->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (Transform* child = parent->GetChild(i); Alive(child))
            children.push_back(child);
    return children;
}
// A null name or one that can't be converted matches nothing, so an object is never taken for a
// rig by mistake when a name is lacking.
bool NameIs(GameObject* object, scripting::String* name)
{
    std::string wanted;
    return Alive(object) && name != nullptr && scripting::StringToUtf8(name, wanted) &&
           scripting::StringEqualsUtf8(object->get_name(), wanted.c_str());
}
// Guards the static casts of objects that come from delegates or other cameras: the class must be
// the wanted one or derive from it.
bool IsInstance(scripting::Object* object, scripting::ClassRecord* klass)
{
    return object != nullptr && klass != nullptr && object->m_Class != nullptr &&
           scripting::ClassIsSubclassOf(object->m_Class, klass, false);
}
scripting::String* NameAt(scripting::Array* names, std::size_t i)
{
    return static_cast<scripting::String*>(scripting::ArrayGetReference(names, i));
}
std::size_t Length(scripting::Array* array)
{
    return array != nullptr ? scripting::ArrayLength(array) : 0u;
}
// The blend runs from 0 over a length of 1, so that its Elapsed can be set directly as the weight
// between the two rigs. A dead rig is passed as null.
CameraBlend* NewRigBlend(VevazuraduzVirtualCamera* a, VevazuraduzVirtualCamera* b, RazezAraruz::AnimationCurve* curve)
{
    auto* blend = static_cast<CameraBlend*>(scripting::ObjectNew(CameraBlend::ManagedClass()));
    if (blend == nullptr)
        return nullptr;
    blend->Construct(Alive(a) ? a->AsInterface() : nullptr, Alive(b) ? b->AsInterface() : nullptr,
                     curve, 1.0f, 0.0f);
    return blend;
}
} // namespace

// One or two former names on a stored field.
scripting::FieldRecord& FreeLookFormerly(scripting::FieldRecord& field, const char* formerName)
{
    // Lets data saved under the field's former name still load into it.
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
}
// Also marks the field as serialized, which a field that isn't public needs in order to be stored
// at all.
scripting::FieldRecord& FreeLookFormerlyTwice(scripting::FieldRecord& field, const char* first, const char* second)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, first);
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, second);
}

// The radius is stored as a positive distance; the spline code negates it to place the camera
// behind the target on z.
void RigOrbit::Construct(float height, float radius)
{
    m_OrbitHeight = height;
    m_OrbitRadius = radius;
}

// A handler that throws, or returns something other than a virtual camera, gives null, and
// BuildRigs then leaves that rig's slot empty.
VevazuraduzVirtualCamera* CreateRigDelegate::Invoke(VevazuraduzFreeLook* owner, scripting::String* name,
                                                    VevazuraduzVirtualCamera* copyFrom)
{
    void* arguments[] = {owner, name, copyFrom};
    scripting::Exception* failure = nullptr;
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, &failure);
    if (failure != nullptr)
        return nullptr;
    return IsInstance(result, VevazuraduzVirtualCamera::ManagedClass())
               ? static_cast<VevazuraduzVirtualCamera*>(result)
               : nullptr;
}
// A failure is dropped so that one throwing handler doesn't stop RemoveRigs from handling the
// remaining rigs.
void DestroyRigDelegate::Invoke(GameObject* object)
{
    void* arguments[] = {object};
    scripting::Exception* failure = nullptr;
    (void)scripting::DelegateInvoke(this, arguments, 1, &failure);
}

// One record shared by all free-looks: it holds the rig create and destroy overrides and the blend
// curve, so setting an override affects every instance.
VevazuraduzFreeLookStatics* VevazuraduzFreeLook::Statics()
{
    return scripting::StaticsOf<VevazuraduzFreeLook, VevazuraduzFreeLookStatics>();
}

// Sets the fields before the base part is constructed. No rigs are made here: the rig array is
// created with empty slots, and mOrbitals stays unset until EnsureRigs finds or builds them.
void VevazuraduzFreeLook::Construct()
{
    m_SharedLens = true;
    m_Lens = LensProperties::get_Default();
    m_YAxis.Construct(0.0f, 1.0f, false, true, 2.0f, 0.2f, 0.1f, scripting::StringNew(kPanTiltVerticalAxis), false);
    // The vertical axis runs from 0 (bottom orbit) to 1 (top orbit), so 0.5 starts the camera on
    // the middle one.
    m_YAxis.m_Value = 0.5f;
    m_YAxisRecentering.Construct(false, 1.0f, 2.0f);
    m_XAxis.Construct(-180.0f, 180.0f, true, false, 300.0f, 0.1f, 0.1f, scripting::StringNew(kPanTiltHorizontalAxis),
                      true);
    m_Heading.Construct(HeadingDefinition::TargetForward, 4, 0.0f);
    m_RecenterToTargetHeading.Construct(false, 1.0f, 2.0f);
    m_OffsetSpace = OffsetSpace::FollowWorldUp;
    m_SplineTautness = 0.2f;
    m_RigOrbits = scripting::ArrayNew(scripting::ManagedClassOf<RigOrbit>::Get(), kFreeLookRigCount, nullptr);
    if (RigOrbit* orbits = Orbits(); orbits != nullptr)
    {
        // Index 0 is the top orbit, 1 the middle and 2 the bottom. The rig arrays and rig names
        // use the same order.
        orbits[0].Construct(4.5f, 1.75f);
        orbits[1].Construct(2.5f, 3.0f);
        orbits[2].Construct(0.4f, 1.3f);
    }
    // The unset mark tells OnValidate that there are no older settings to convert.
    m_LegacyHeadingBias = kLegacyUnset;
    m_RigCameras =
        scripting::ArrayNew(VevazuraduzVirtualCamera::ManagedClass(), kFreeLookRigCount, nullptr);
    m_State = CameraState::get_Default();
    VirtualCameraBase::Construct();
}

// Null unless the array has exactly one orbit per rig, since it is saved data and may have another
// length. Callers must test the result before indexing.
RigOrbit* VevazuraduzFreeLook::Orbits()
{
    return Length(m_RigOrbits) == static_cast<std::size_t>(kFreeLookRigCount)
               ? scripting::ArrayData<RigOrbit>(m_RigOrbits)
               : nullptr;
}
// Reads the array as it stands and never builds rigs, which makes it usable during teardown. An
// index out of range, an empty slot and a destroyed rig all give null.
VevazuraduzVirtualCamera* VevazuraduzFreeLook::StoredRig(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Length(m_RigCameras))
        return nullptr;
    auto* rig = static_cast<VevazuraduzVirtualCamera*>(scripting::ArrayGetReference(m_RigCameras, index));
    return Alive(rig) ? rig : nullptr;
}
// Same rules as StoredRig, for the orbital component that FindRigs stored at the same index.
OrbitalTransposer* VevazuraduzFreeLook::CachedOrbital(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Length(mOrbitals))
        return nullptr;
    auto* orbital = static_cast<OrbitalTransposer*>(scripting::ArrayGetReference(mOrbitals, index));
    return Alive(orbital) ? orbital : nullptr;
}

CameraState VevazuraduzFreeLook::get_State()
{
    return m_State;
}
// The field is passed through InheritedLookAt on reading but written directly, so a value read
// back can differ from the one set.
Transform* VevazuraduzFreeLook::get_LookAt()
{
    return InheritedLookAt(m_LookAt);
}
void VevazuraduzFreeLook::set_LookAt(Transform* value)
{
    m_LookAt = value;
}
Transform* VevazuraduzFreeLook::get_Follow()
{
    return InheritedFollow(m_Follow);
}
void VevazuraduzFreeLook::set_Follow(Transform* value)
{
    m_Follow = value;
}

scripting::Array* VevazuraduzFreeLook::get_RigNames()
{
    scripting::Array* names = scripting::ArrayNew(scripting::StringClass(), kFreeLookRigCount, nullptr);
    if (names != nullptr)
        for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
            scripting::ArraySetReference(names, i, scripting::StringNew(kFreeLookRigNames[i]));
    return names;
}

// --- rigs ---

VevazuraduzVirtualCamera* VevazuraduzFreeLook::RigAt(std::int32_t index)
{
    // Unlike StoredRig, this may create the rigs, and can still return null if one could not be
    // made.
    EnsureRigs();
    return StoredRig(index);
}
// Clearing mOrbitals is enough to make the next EnsureRigs search the children again; the rig
// array is kept so that existing rigs can still be reached until then.
void VevazuraduzFreeLook::ForgetRigCache()
{
    mOrbitals = nullptr;
}
void VevazuraduzFreeLook::OnTransformChildrenChanged()
{
    ForgetRigCache();
}
// Only removes the rigs. The next EnsureRigs finds none and builds new ones with default settings.
void VevazuraduzFreeLook::Reset()
{
    RemoveRigs();
}

// Makes sure that the three rigs exist and are cached, and is called before each use of them. It
// returns early once mOrbitals is full; otherwise it finds or builds the rigs, sets up their
// inspector and creates the two blends.
void VevazuraduzFreeLook::EnsureRigs()
{
    // Without this test, a late call during destruction would create new child objects under a
    // camera that is going away.
    if (mIsDestroyed || !Alive(this))
        return;
    Transform* own = get_transform();
    if (Length(m_RigCameras) == static_cast<std::size_t>(kFreeLookRigCount))
    {
        VevazuraduzVirtualCamera* first = StoredRig(0);
        // A rig under another parent means that the array came from another free-look, for
        // instance through a copy of its fields. This camera must have rigs of its own, so they
        // are built with the others as the source.
        if (first != nullptr && first->get_transform()->get_parent() != own)
        {
            scripting::Array* old = m_RigCameras;
            RemoveRigs();
            m_RigCameras = BuildRigs(old);
        }
    }
    // A full cache means that nothing has changed since the last search, so the usual per-frame
    // call ends here.
    if (Length(mOrbitals) == static_cast<std::size_t>(kFreeLookRigCount))
        return;
    // The first search accepts only complete rigs. If even one is missing, all three are replaced,
    // and the second search adds an orbital component wherever one is still lacking.
    if (FindRigs(get_RigNames(), false) != kFreeLookRigCount)
    {
        RemoveRigs();
        m_RigCameras = BuildRigs(nullptr);
        (void)FindRigs(get_RigNames(), true);
    }
    // The lens is last in the list, so a count of 7 leaves it visible on each rig when the lens is
    // not shared.
    const std::int32_t hidden = m_SharedLens ? 8 : 7;
    for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
    {
        VevazuraduzVirtualCamera* rig = StoredRig(i);
        if (rig == nullptr)
            continue;
        rig->m_InspectorHiddenFields = scripting::ArrayNew(scripting::StringClass(), hidden, nullptr);
        for (std::int32_t f = 0; f < hidden && rig->m_InspectorHiddenFields != nullptr; ++f)
            scripting::ArraySetReference(rig->m_InspectorHiddenFields, f, scripting::StringNew(kRigHiddenFields[f]));
        // Locks the body stage in the rig's inspector, since the free-look relies on an orbital
        // component there.
        rig->m_InspectorStageLocks = scripting::ArrayNew(scripting::ManagedClassOf<std::int32_t>::Get(), 1, nullptr);
        if (rig->m_InspectorStageLocks != nullptr)
            scripting::ArrayData<std::int32_t>(rig->m_InspectorStageLocks)[0] =
                static_cast<std::int32_t>(PipelineStage::Body);
    }
    VevazuraduzFreeLookStatics* statics = Statics();
    // Created once and shared by all rig blends. Being linear, it makes a blend position of 0.3 a
    // weight of 0.3.
    if (statics->s_RigBlendCurve == nullptr)
        statics->s_RigBlendCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    // Blend A covers the upper half of the vertical axis, middle to top, and blend B the lower
    // half, bottom to middle. Both hold the rigs themselves, so they must be made again whenever
    // the rigs are replaced.
    mBlendA = NewRigBlend(StoredRig(1), StoredRig(0), statics->s_RigBlendCurve);
    mBlendB = NewRigBlend(StoredRig(2), StoredRig(1), statics->s_RigBlendCurve);
}

// Refills both caches from the direct children, matching by object name, and returns how many rigs
// were found. The old caches are replaced even if the search finds nothing, so a short count must
// be followed by a rebuild.
std::int32_t VevazuraduzFreeLook::FindRigs(scripting::Array* names, bool forceOrbital)
{
    const std::size_t count = Length(names);
    mOrbitals = scripting::ArrayNew(OrbitalTransposer::ManagedClass(), static_cast<std::intptr_t>(count), nullptr);
    m_RigCameras =
        scripting::ArrayNew(VevazuraduzVirtualCamera::ManagedClass(), static_cast<std::intptr_t>(count), nullptr);
    if (mOrbitals == nullptr || m_RigCameras == nullptr)
        return 0;
    std::int32_t found = 0;
    for (Transform* child : Children(get_transform()))
    {
        VevazuraduzVirtualCamera* rig = child->GetComponent<VevazuraduzVirtualCamera>();
        if (!Alive(rig))
            continue;
        for (std::size_t i = 0; i < count; ++i)
        {
            // A slot that is already filled is passed over, so the first child with a given name
            // is the one used.
            if (scripting::ArrayGetReference(mOrbitals, i) != nullptr || !NameIs(child->get_gameObject(), NameAt(names, i)))
                continue;
            // A rig without an orbital component is not counted unless the caller asks for one to
            // be added; that is what sends EnsureRigs into a rebuild.
            OrbitalTransposer* orbital = rig->GetPipelineComponentOf<OrbitalTransposer>();
            if (orbital == nullptr && forceOrbital)
                orbital = rig->AddPipelineComponentOf<OrbitalTransposer>();
            if (orbital == nullptr)
                continue;
            scripting::ArraySetReference(mOrbitals, i, orbital);
            // The rig must not work out its own heading, or the three rigs could drift apart.
            orbital->m_HeadingDrivenByOwner = true;
            // Only the middle rig calls back for the heading, as it takes part in both blends and
            // so is updated at every height. The method is looked up by its name and its three
            // parameters, so renaming DriveHeading means changing this text too.
            if (i == 1)
                orbital->m_HeadingUpdater = static_cast<HeadingUpdater*>(scripting::DelegateNew(
                    HeadingUpdater::ManagedClass(), this,
                    scripting::ClassGetMethodFromName(ManagedClass(), "DriveHeading", 3), nullptr));
            scripting::ArraySetReference(m_RigCameras, i, rig);
            // Rigs follow the free-look's standby setting from the moment they are found.
            rig->m_StandbyUpdateMode = m_StandbyUpdateMode;
            ++found;
        }
    }
    return found;
}

// Returns the new rigs without storing them; the caller assigns the array. Slots whose rig could
// not be made stay empty. The orbital cache is cleared first so that the next step searches again.
scripting::Array* VevazuraduzFreeLook::BuildRigs(scripting::Array* copyFrom)
{
    mOrbitals = nullptr;
    scripting::Array* rigs = scripting::ArrayNew(VevazuraduzVirtualCamera::ManagedClass(), kFreeLookRigCount, nullptr);
    if (rigs == nullptr)
        return nullptr;
    CreateRigDelegate* create = Statics()->CreateRigOverride;
    for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
    {
        VevazuraduzVirtualCamera* source = nullptr;
        // The source array may be null or shorter than the rig count, and its rigs may be dead;
        // each of these cases counts as having no source.
        if (static_cast<std::size_t>(i) < Length(copyFrom))
        {
            source = static_cast<VevazuraduzVirtualCamera*>(scripting::ArrayGetReference(copyFrom, i));
            if (!Alive(source))
                source = nullptr;
        }
        VevazuraduzVirtualCamera* rig = nullptr;
        if (create != nullptr)
            rig = create->Invoke(this, scripting::StringNew(kFreeLookRigNames[i]), source);
        else
        {
            auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
            if (object == nullptr)
                continue;
            object->ConstructWithName(scripting::StringNew(kFreeLookRigNames[i]));
            // The parent is set before the camera component is added, so the component starts its
            // life already under this free-look.
            object->get_transform()->set_parent(get_transform());
            rig = object->AddComponent<VevazuraduzVirtualCamera>();
            if (Alive(rig))
                if (Transform* pipeline = rig->GetPipelineObject(); Alive(pipeline))
                {
                    (void)pipeline->get_gameObject()->AddComponent<OrbitalTransposer>();
                    (void)pipeline->get_gameObject()->AddComponent<Composer>();
                }
        }
        if (!Alive(rig))
            continue;
        // Components have just been put on the pipeline object directly, so the rig's cached
        // pipeline has to be dropped before it is asked for them.
        rig->InvalidatePipeline();
        OrbitalTransposer* orbital = rig->GetPipelineComponentOf<OrbitalTransposer>();
        // Needed for a rig made by an override, which may come without an orbital component.
        if (orbital == nullptr)
            orbital = rig->AddPipelineComponentOf<OrbitalTransposer>();
        // Defaults are for new rigs only; a rig with a source is left as it was created.
        if (source == nullptr)
        {
            if (orbital != nullptr)
                orbital->m_AngleDampingY = 0.0f;
            if (Composer* composer = rig->GetPipelineComponentOf<Composer>(); composer != nullptr)
            {
                // Without damping the aim follows at once. All rigs share these framing values
                // except the vertical screen position, which is chosen per rig.
                composer->m_HorizontalDamping = composer->m_VerticalDamping = 0.0f;
                composer->m_ScreenX = 0.5f;
                composer->m_ScreenY = kFreeLookRigScreenY[i];
                composer->m_DeadZoneWidth = composer->m_DeadZoneHeight = 0.0f;
                composer->m_SoftZoneWidth = composer->m_SoftZoneHeight = 0.8f;
                composer->m_BiasX = composer->m_BiasY = 0.0f;
            }
        }
        scripting::ArraySetReference(rigs, i, rig);
    }
    return rigs;
}

// Looks for the rigs by name among this object's own children and not in m_RigCameras, because
// that array can point to the rigs of another free-look, which must survive.
void VevazuraduzFreeLook::RemoveRigs()
{
    VevazuraduzVirtualCamera* old[kFreeLookRigCount] = {};
    const std::vector<Transform*> children = Children(Alive(this) ? get_transform() : nullptr);
    scripting::Array* names = get_RigNames();
    for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
        for (Transform* child : children)
            if (NameIs(child->get_gameObject(), NameAt(names, i)))
                old[i] = child->GetComponent<VevazuraduzVirtualCamera>();
    // All rigs are collected before the first is destroyed, so removal can't disturb the search.
    DestroyRigDelegate* destroy = Statics()->DestroyRigOverride;
    for (VevazuraduzVirtualCamera* rig : old)
    {
        if (!Alive(rig))
            continue;
        if (destroy != nullptr)
            destroy->Invoke(rig->get_gameObject());
        else
            RazezAraruz::Object::Destroy(rig->get_gameObject(), 0.0f);
    }
    // Both caches are cleared together, which makes the next EnsureRigs search and build again.
    m_RigCameras = nullptr;
    mOrbitals = nullptr;
}

// Pushes the free-look's settings into the rigs, overwriting what was set on them directly.
// ComputeState calls it after each update, so the rigs work with these values in the next one.
void VevazuraduzFreeLook::CopyConfigToRigs()
{
    EnsureRigs();
    RigOrbit* orbits = Orbits();
    const std::int32_t count = static_cast<std::int32_t>(Length(m_RigCameras));
    for (std::int32_t i = 0; i < count; ++i)
    {
        VevazuraduzVirtualCamera* rig = StoredRig(i);
        if (rig == nullptr)
            continue;
        OrbitalTransposer* orbital = CachedOrbital(i);
        if (m_SharedLens)
            rig->m_Lens = m_Lens;
        // Older data kept each orbit as an offset on its rig. It is read here before the
        // assignment further down overwrites it: an offset of (0, 3, -5) becomes height 3 and
        // radius 5.
        if (mUseLegacyRigDefinitions && orbital != nullptr)
        {
            if (orbits != nullptr && i < kFreeLookRigCount)
            {
                orbits[i].m_OrbitHeight = orbital->m_OffsetFromTarget.y;
                orbits[i].m_OrbitRadius = -orbital->m_OffsetFromTarget.z;
            }
            if (rig->get_Follow() != nullptr && rig->m_Follow != nullptr)
                m_Follow = rig->m_Follow;
        }
        // The target belongs to the free-look, so no rig keeps one of its own. The older value has
        // been taken over just above.
        rig->m_Follow = nullptr;
        rig->m_StandbyUpdateMode = m_StandbyUpdateMode;
        // After a reset the rigs start from the camera's own pose, so nothing is carried over from
        // where they last stood.
        if (!get_PreviousStateValid())
        {
            rig->set_PreviousStateValid(false);
            rig->get_transform()->set_position(get_transform()->get_position());
            rig->get_transform()->set_rotation(get_transform()->get_rotation());
        }
        SetRigHidden(rig->get_gameObject(), !VirtualCameraRegistry::get_ShowHiddenPipelineObjects());
        if (orbital == nullptr)
            continue;
        // Every rig gets the same point on the orbit spline, the one for the current vertical
        // value, and not its own orbit. The spline therefore sets the height and distance, and the
        // rigs differ in their other settings.
        orbital->m_OffsetFromTarget = GetRigOffsetAtY(GetNormalizedYValue());
        orbital->m_OffsetSpace = m_OffsetSpace;
        orbital->m_Heading = m_Heading;
        // Brings the three rigs to the same horizontal angle, including changes made by
        // DriveHeading during the update.
        orbital->m_XAxis = m_XAxis;
        // Only the middle rig may recenter, as it alone drives the shared heading; more than one
        // would turn the same axis several times per frame.
        orbital->m_RecenterToTargetHeading.m_Enabled = i == 1 ? m_RecenterToTargetHeading.m_Enabled : false;
        orbital->m_RecenterToTargetHeading.m_RecenterWaitTime = m_RecenterToTargetHeading.m_RecenterWaitTime;
        orbital->m_RecenterToTargetHeading.m_RecenteringTime = m_RecenterToTargetHeading.m_RecenteringTime;
        // In this mode the rigs go on from the blended position, so all of them start the next
        // update from the same place.
        if (m_OffsetSpace == OffsetSpace::FollowWorldUp)
            rig->SetBasePosition(get_State().BasePosition);
    }
    // Cleared after the loop, since each of the rigs has to be converted, and converted just once.
    mUseLegacyRigDefinitions = false;
}

// --- messages ---

void VevazuraduzFreeLook::OnEnable()
{
    // Must come first: EnsureRigs does nothing while this flag is set, and a re-enabled camera
    // needs its rigs.
    mIsDestroyed = false;
    OnEnableBody();
    ForgetRigCache();
}
// Shows the rigs again so that none is left hidden if it outlives this component, then sets the
// flag that stops EnsureRigs from making new ones. StoredRig is used because it can't create a
// rig.
void VevazuraduzFreeLook::OnDestroy()
{
    const std::int32_t count = static_cast<std::int32_t>(Length(m_RigCameras));
    for (std::int32_t i = 0; i < count; ++i)
        if (VevazuraduzVirtualCamera* rig = StoredRig(i); rig != nullptr)
            SetRigHidden(rig->get_gameObject(), false);
    mIsDestroyed = true;
    OnDestroyBody();
}
// Converts settings saved in older fields once, then brings the axes, recentering and lens into
// range. Each older field is set back to its unset mark, so later calls leave newer values alone.
void VevazuraduzFreeLook::OnValidate()
{
    OnValidateBody();
    if (m_LegacyHeadingBias != kLegacyUnset)
    {
        m_Heading.m_Bias = m_LegacyHeadingBias;
        m_LegacyHeadingBias = kLegacyUnset;
        AxisRecentering& legacy = m_RecenterToTargetHeading;
        // A value of -1 in either field means that there is nothing to convert.
        if (legacy.m_LegacyHeadingDefinition != -1 && legacy.m_LegacyVelocityFilterStrength != -1)
        {
            // The stored number is checked against the enum's range before the cast; one outside
            // it leaves the present definition unchanged.
            if (legacy.m_LegacyHeadingDefinition >= 0 &&
                legacy.m_LegacyHeadingDefinition <= static_cast<std::int32_t>(HeadingDefinition::WorldForward))
                m_Heading.m_Definition = static_cast<HeadingDefinition>(legacy.m_LegacyHeadingDefinition);
            m_Heading.m_VelocityFilterStrength = legacy.m_LegacyVelocityFilterStrength;
            legacy.m_LegacyHeadingDefinition = legacy.m_LegacyVelocityFilterStrength = -1;
        }
        // The rigs' offsets are not converted here but in the next CopyConfigToRigs, where the
        // rigs are known to exist.
        mUseLegacyRigDefinitions = true;
    }
    if (m_LegacyBlendHint != BlendHint::None)
    {
        m_Transition.m_PositionBlendHint = m_LegacyBlendHint;
        m_LegacyBlendHint = BlendHint::None;
    }
    m_YAxis.Validate();
    m_XAxis.Validate();
    m_RecenterToTargetHeading.Validate();
    m_YAxisRecentering.Validate();
    m_Lens.Validate();
    // A changed setting such as the shared lens also changes the rigs' inspector setup, which is
    // redone only when the cache is empty.
    ForgetRigCache();
}

// --- the update ---

bool VevazuraduzFreeLook::IsChildLive(IVirtualCamera* camera)
{
    // Answers from the rigs as stored and doesn't build them, so a mere question has no side
    // effects.
    if (camera == nullptr || Length(m_RigCameras) != static_cast<std::size_t>(kFreeLookRigCount))
        return false;
    auto is = [&](std::int32_t i)
    {
        VevazuraduzVirtualCamera* rig = StoredRig(i);
        return rig != nullptr && rig->AsInterface() == camera;
    };
    // The middle rig is part of both blends, so it is live at every height. Of the others only one
    // is: at 0.7 the top rig, at 0.2 the bottom one.
    if (is(1))
        return true;
    const float range = m_YAxis.m_MaxValue - m_YAxis.m_MinValue;
    const float y = range > kFreeLookRangeEpsilon ? m_YAxis.m_Value / range : 0.5f;
    return y < 0.5f ? is(2) : is(0);
}

// An axis whose range is almost zero would make the division useless, so the middle orbit, 0.5, is
// used.
float VevazuraduzFreeLook::GetNormalizedYValue()
{
    const float range = m_YAxis.m_MaxValue - m_YAxis.m_MinValue;
    return range > kFreeLookRangeEpsilon ? m_YAxis.m_Value / range : 0.5f;
}

// Called by the middle rig's orbital through the delegate set in FindRigs. The heading is worked
// out on the free-look's own horizontal axis, which CopyConfigToRigs then copies to all rigs.
float VevazuraduzFreeLook::DriveHeading(OrbitalTransposer* orbital, float deltaTime, Vector3 up)
{
    return orbital != nullptr ? orbital->UpdateHeading(deltaTime, up, m_XAxis) : 0.0f;
}

// Rebuilds the curve through the three orbits, but only if an orbit or the tautness has changed,
// because it is called for each rig on each update.
void VevazuraduzFreeLook::RefreshOrbitSpline()
{
    RigOrbit* orbits = Orbits();
    if (orbits == nullptr)
        return;
    // The lengths are tested before the contents are compared, so a partly filled or missing cache
    // leads to a rebuild and not to a read past its end.
    if (Length(mCachedOrbits) == static_cast<std::size_t>(kFreeLookRigCount) && mCachedTension == m_SplineTautness &&
        Length(mCachedKnots) == 5u && Length(mCachedCtrl1) == 5u && Length(mCachedCtrl2) == 5u)
    {
        const RigOrbit* cached = scripting::ArrayData<RigOrbit>(mCachedOrbits);
        bool same = true;
        for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
            same = same && cached[i].m_OrbitHeight == orbits[i].m_OrbitHeight &&
                   cached[i].m_OrbitRadius == orbits[i].m_OrbitRadius;
        if (same)
            return;
    }
    const float c = m_SplineTautness;
    const float pull = std::clamp(c, 0.0f, 1.0f);
    std::vector<Vector4> knots(5);
    // The three orbits are knots 1 to 3 from bottom to top, the reverse of their array order, so
    // the curve rises with the vertical axis. Knots 0 and 4 are extra ends that only shape the
    // curve.
    knots[1] = Vector4{0.0f, orbits[2].m_OrbitHeight, -orbits[2].m_OrbitRadius, 0.0f};
    knots[2] = Vector4{0.0f, orbits[1].m_OrbitHeight, -orbits[1].m_OrbitRadius, 0.0f};
    knots[3] = Vector4{0.0f, orbits[0].m_OrbitHeight, -orbits[0].m_OrbitRadius, 0.0f};
    // The ends are the outer orbits pulled towards the target's origin. With a tautness of 0.2,
    // the default bottom orbit (0, 0.4, -1.3) gives an end of (0, 0.32, -1.04); at 1 the end is
    // the origin itself.
    knots[0] = knots[1] * (1.0f - pull);
    knots[4] = knots[3] * (1.0f - pull);
    std::vector<Vector4> ctrl1;
    std::vector<Vector4> ctrl2;
    SolveOpenControlPoints(knots, ctrl1, ctrl2);
    if (ctrl1.size() != 5u || ctrl2.size() != 5u)
        return;
    scripting::ClassRecord* vector4 = scripting::ManagedClassOf<Vector4>::Get();
    mCachedKnots = scripting::ArrayNew(vector4, 5, nullptr);
    mCachedCtrl1 = scripting::ArrayNew(vector4, 5, nullptr);
    mCachedCtrl2 = scripting::ArrayNew(vector4, 5, nullptr);
    mCachedOrbits = scripting::ArrayNew(scripting::ManagedClassOf<RigOrbit>::Get(), kFreeLookRigCount, nullptr);
    // Without the cached orbits the test above can't succeed, so a failed allocation leads to
    // another try at the next call.
    if (mCachedKnots == nullptr || mCachedCtrl1 == nullptr || mCachedCtrl2 == nullptr || mCachedOrbits == nullptr)
    {
        mCachedOrbits = nullptr;
        return;
    }
    std::copy(knots.begin(), knots.end(), scripting::ArrayData<Vector4>(mCachedKnots));
    std::copy(ctrl1.begin(), ctrl1.end(), scripting::ArrayData<Vector4>(mCachedCtrl1));
    std::copy(ctrl2.begin(), ctrl2.end(), scripting::ArrayData<Vector4>(mCachedCtrl2));
    std::copy(orbits, orbits + kFreeLookRigCount, scripting::ArrayData<RigOrbit>(mCachedOrbits));
    // Stores the tautness as set, not the clamped value; otherwise a setting of 1.5 would never
    // match and the curve would be rebuilt on every call.
    mCachedTension = c;
}

// Turns a height from 0 to 1 into an offset from the target. It gives zero until the rigs have
// been found or if no curve could be built.
Vector3 VevazuraduzFreeLook::GetRigOffsetAtY(float t)
{
    if (mOrbitals == nullptr)
        return Vector3{0.0f, 0.0f, 0.0f};
    RefreshOrbitSpline();
    if (Length(mCachedKnots) != 5u || Length(mCachedCtrl1) != 5u || Length(mCachedCtrl2) != 5u)
        return Vector3{0.0f, 0.0f, 0.0f};
    std::int32_t n = 1;
    // The lower half uses the segment from knot 1 to 2, the upper half that from 2 to 3. For 0.75,
    // t becomes 0.25 and the point lies halfway between middle and top. At exactly 0.5 both
    // segments meet at the middle orbit.
    if (t > 0.5f)
    {
        t -= 0.5f;
        n = 2;
    }
    const Vector4* knots = scripting::ArrayData<Vector4>(mCachedKnots);
    const Vector4* ctrl1 = scripting::ArrayData<Vector4>(mCachedCtrl1);
    const Vector4* ctrl2 = scripting::ArrayData<Vector4>(mCachedCtrl2);
    auto xyz = [](Vector4 v) { return Vector3{v.x, v.y, v.z}; };
    return CubicBezier(std::clamp(t * 2.0f, 0.0f, 1.0f), xyz(knots[n]), xyz(ctrl1[n]), xyz(ctrl2[n]),
                       xyz(knots[n + 1]));
}

// Picks the two rigs around the current height, updates them through their blend and returns the
// mixed state. If there is no blend, the state of the camera's own transform is returned.
CameraState VevazuraduzFreeLook::ComputeBlendedState(Vector3 worldUp, float deltaTime)
{
    CameraState state = StateFromTransform(worldUp, m_Lens);
    m_Lens = state.Lens;
    // Runs before the axis is read, so a step back towards the middle shows in this same update.
    m_YAxisRecentering.DoRecentering(m_YAxis.m_Value, deltaTime, 0.5f);
    CameraBlend* blend = mBlendB;
    // Blend B at 1 is the middle rig alone, which is the result when the axis has no usable range.
    float time = 1.0f;
    const float range = m_YAxis.m_MaxValue - m_YAxis.m_MinValue;
    if (range > kFreeLookRangeEpsilon)
    {
        const float t = m_YAxis.m_Value / range;
        if (t > 0.5f)
        {
            blend = mBlendA;
            // Stretches each half of the axis to a full blend: 0.75 is blend A at 0.5, and 0.25 is
            // blend B at 0.5.
            time = (t - 0.5f) * 2.0f;
        }
        else
            time = t * 2.0f;
    }
    if (blend != nullptr)
    {
        // The blend doesn't run with time; its position is set from the axis on each update.
        blend->Elapsed = time;
        blend->UpdateState(worldUp, deltaTime);
        state = blend->get_State();
    }
    return state;
}

// Updates the rigs with the settings of the last copy, moves the camera to the result, then reads
// the player's input and copies the settings for the next update.
void VevazuraduzFreeLook::ComputeState(Vector3 worldUp, float deltaTime)
{
    if (!get_PreviousStateValid())
        deltaTime = -1.0f;
    EnsureRigs();
    // The rigs take the configuration after each update, for the next one; on a reset frame they
    // take it first as well, from the camera's own pose, so a new or reset free-look starts on its
    // orbits and on its own side of the target (rather than on the rigs' stored offsets, seen from
    // the world's origin).
    if (deltaTime < 0.0f)
    {
        // CopyConfigToRigs reads m_State for the base position, so the state has to be taken from
        // the transform first.
        m_State = StateFromTransform(worldUp, m_Lens);
        CopyConfigToRigs();
    }
    CameraState state = ComputeBlendedState(worldUp, deltaTime);
    m_State = state;
    ApplyBlendHint(m_State, m_Transition.m_PositionBlendHint);
    if (get_Follow() != nullptr)
    {
        Transform* own = get_transform();
        // Has to be measured before the camera moves. The rigs are its children and move along
        // with it, so the same distance is taken off them: if the camera goes from x 1 to 3, a rig
        // at 5 is carried to 7 and set back to 5.
        const Vector3 delta = m_State.BasePosition - own->get_position();
        own->set_position(m_State.BasePosition);
        for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
            if (VevazuraduzVirtualCamera* rig = StoredRig(i); rig != nullptr)
            {
                Transform* rigTransform = rig->get_transform();
                rigTransform->set_position(rigTransform->get_position() - delta);
            }
    }
    RunExtensions(this, PipelineStage::Final, m_State, deltaTime);
    set_PreviousStateValid(true);
    // Only a live camera reacts to input, and not on a reset frame. The vertical axis changes
    // after the state was computed, so a new value shows in the next update. Moving the axis stops
    // a recentering in progress.
    if (deltaTime >= 0.0f && VirtualCameraRegistry::get_Instance()->IsLive(AsInterface()))
        if (m_YAxis.Update(deltaTime))
            m_YAxisRecentering.CancelRecentering();
    CopyConfigToRigs();
}

// Takes over the view of the outgoing camera where possible, computes a first state from it, and
// only then tells the listeners.
void VevazuraduzFreeLook::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp, float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    bool forceUpdate = false;
    VirtualCameraBase* from = AsCameraBase(fromCamera);
    if (Alive(from) && IsInstance(from, ManagedClass()))
    {
        auto* other = static_cast<VevazuraduzFreeLook*>(from);
        // Axis values mean the same view only around the same target, so they are taken over from
        // another free-look only if both follow the same one.
        if (other->get_Follow() == get_Follow())
        {
            if (m_OffsetSpace != OffsetSpace::FollowWorldUp)
                m_XAxis.m_Value = other->m_XAxis.m_Value;
            m_YAxis.m_Value = other->m_YAxis.m_Value;
            forceUpdate = true;
        }
    }
    if (m_Transition.m_InheritOutputPose)
    {
        RazezAraruz::MonoBehaviour* brain = VirtualCameraRegistry::get_Instance()->FindBrainForCamera(AsInterface());
        if (Alive(brain))
        {
            // The brain's transform holds the pose now on screen, so starting there avoids a jump.
            Transform* own = get_transform();
            own->set_position(brain->get_transform()->get_position());
            own->set_rotation(brain->get_transform()->get_rotation());
            m_State = StateFromTransform(worldUp, m_Lens);
            // Must come before the copy, which moves the rigs to the camera's pose only while the
            // previous state is invalid. It also makes ComputeState treat this update as a reset.
            set_PreviousStateValid(false);
            CopyConfigToRigs();
            forceUpdate = true;
        }
    }
    // After taking over values the state is computed directly, so that they count in this very
    // frame.
    if (forceUpdate)
        ComputeState(worldUp, deltaTime);
    else
        UpdateState(worldUp, deltaTime);
    // Comes last so that listeners see the camera with its new state.
    if (m_Transition.m_OnCameraLive != nullptr)
        m_Transition.m_OnCameraLive->Invoke(AsInterface(), fromCamera);
}

// The rigs keep positions of their own, so each has to be told of the jump before the camera's own
// part handles it; otherwise they would swing across the distance.
void VevazuraduzFreeLook::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    EnsureRigs();
    for (std::int32_t i = 0; i < kFreeLookRigCount; ++i)
        if (VevazuraduzVirtualCamera* rig = StoredRig(i); rig != nullptr)
            rig->AsInterface()->OnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}

// The member lists are included here in define mode and below in register mode, one for each type,
// so both always follow the same list.
#define SCRIPTING_MEMBERS_DEFINE RigOrbit
#include "Managed/Vevazuraduz/Managers/RigOrbit.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CreateRigDelegate
#include "Managed/Vevazuraduz/Managers/CreateRigDelegate.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DestroyRigDelegate
#include "Managed/Vevazuraduz/Managers/DestroyRigDelegate.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzFreeLook
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::RigOrbit, Vevazuraduz::kVevazuraduzNamespace, "RigOrbit",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside the free-look: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/RigOrbit.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::VevazuraduzFreeLook, Vevazuraduz::kVevazuraduzNamespace, "VevazuraduzFreeLook",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Sets where the component appears in the editor's component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzFreeLook");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.members.inc"
}
// The two delegate types are registered as nested in the free-look, so scripts reach them through
// that class.
SCRIPTING_NESTED_CLASS(Vevazuraduz::CreateRigDelegate, Vevazuraduz::VevazuraduzFreeLook, "CreateRigDelegate")
{
    using Vevazuraduz::CreateRigDelegate;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/CreateRigDelegate.members.inc"
}
SCRIPTING_NESTED_CLASS(Vevazuraduz::DestroyRigDelegate, Vevazuraduz::VevazuraduzFreeLook, "DestroyRigDelegate")
{
    using Vevazuraduz::DestroyRigDelegate;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/DestroyRigDelegate.members.inc"
}
