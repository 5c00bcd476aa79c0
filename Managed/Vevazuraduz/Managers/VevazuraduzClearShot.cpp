// VevazuraduzClearShot (see VevazuraduzClearShot.h).

#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Managers/ManagerSupport.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Transform;

namespace
{
// The largest random key drawn for a child's place in the random order.
constexpr float kRandomKeyRange = 1000.0f;

// Wraps the engine's IsAlive so that a child or asset which has been destroyed is skipped, even
// where the pointer to it is still held.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}
} // namespace

// The fields get their defaults before the base part is constructed. The fallback is a cut of 0
// seconds, so a camera without a custom-blends asset changes child without blending.
void VevazuraduzClearShot::Construct()
{
    m_FallbackBlend.Construct(BlendStyle::Cut, 0.0f);
    m_State = CameraState::get_Default();
    VirtualCameraBase::Construct();
}

scripting::String* VevazuraduzClearShot::get_Description()
{
    return ManagerDescription(m_ActiveBlend, m_CurrentChild);
}
CameraState VevazuraduzClearShot::get_State()
{
    return m_State;
}
bool VevazuraduzClearShot::IsChildLive(IVirtualCamera* camera)
{
    return IsChildOrBlended(camera, m_CurrentChild, m_ActiveBlend);
}
// The getter passes the stored field through InheritedLookAt while the setter writes the field
// itself, so the value read back need not be the one set. Follow works the same way.
Transform* VevazuraduzClearShot::get_LookAt()
{
    return InheritedLookAt(m_LookAt);
}
void VevazuraduzClearShot::set_LookAt(Transform* value)
{
    m_LookAt = value;
}
Transform* VevazuraduzClearShot::get_Follow()
{
    return InheritedFollow(m_Follow);
}
void VevazuraduzClearShot::set_Follow(Transform* value)
{
    m_Follow = value;
}
IVirtualCamera* VevazuraduzClearShot::get_CurrentChild()
{
    return m_CurrentChild;
}
void VevazuraduzClearShot::set_CurrentChild(IVirtualCamera* value)
{
    m_CurrentChild = value;
}
IVirtualCamera* VevazuraduzClearShot::get_IncomingFrom()
{
    return m_IncomingFrom;
}
void VevazuraduzClearShot::set_IncomingFrom(IVirtualCamera* value)
{
    m_IncomingFrom = value;
}
bool VevazuraduzClearShot::get_IsInBlend()
{
    return m_ActiveBlend != nullptr;
}
// Reading this can change the camera: if the list was dropped, RefreshChildren rebuilds it and
// also clears the current child, the blend and the timers. The array returned is the one in use,
// not a copy.
scripting::Array* VevazuraduzClearShot::get_ChildCameras()
{
    RefreshChildren();
    return m_ChildCameras;
}
// The flag lets an equally good child replace the current one in the next ChooseCurrentChild pass,
// which then clears it.
void VevazuraduzClearShot::ResetRandomization()
{
    m_RandomizedChildren = nullptr;
    m_RandomizeNow = true;
}
// Names are looked up in the direction of the change, from first. The fallback goes along with the
// lookup, and is returned directly when there is no live asset.
BlendDefinition VevazuraduzClearShot::SelectBlend(IVirtualCamera* fromCamera, IVirtualCamera* toCamera)
{
    if (!Alive(m_CustomBlendsAsset))
        return m_FallbackBlend;
    scripting::String* from = fromCamera != nullptr ? fromCamera->Name() : scripting::StringNew("");
    scripting::String* to = toCamera != nullptr ? toCamera->Name() : scripting::StringNew("");
    return m_CustomBlendsAsset->FindBlend(from, to, m_FallbackBlend);
}

void VevazuraduzClearShot::OnEnable()
{
    OnEnableBody();
    // A null child list is what makes the next RefreshChildren rebuild it, so enabling always
    // starts from the present children with no child chosen.
    m_RandomizedChildren = nullptr;
    m_ChildCameras = nullptr;
    m_CurrentChild = nullptr;
    m_ActiveBlend = nullptr;
    HookStatusDrawer(this, ManagedClass(), "DrawStatusText", &m_StatusTextDrawer, true);
}
void VevazuraduzClearShot::OnDisable()
{
    OnDisableBody();
    HookStatusDrawer(this, ManagedClass(), "DrawStatusText", &m_StatusTextDrawer, false);
}
// With the current child forgotten, the next update has no previous camera to blend from, so its
// choice is shown without a blend.
void VevazuraduzClearShot::OnTransformChildrenChanged()
{
    m_RandomizedChildren = nullptr;
    m_ChildCameras = nullptr;
    m_CurrentChild = nullptr;
}
void VevazuraduzClearShot::DrawStatusText()
{
    DrawManagerStatus(this, m_ShowStatusText);
}

// The null list is the only sign that a rebuild is due. An activation time of 0 means that no
// choice has been made yet, which lets ChooseCurrentChild take the next one without waiting.
void VevazuraduzClearShot::RefreshChildren()
{
    if (m_ChildCameras != nullptr)
        return;
    m_ChildCameras = CollectDirectChildCameras(this);
    m_ActivationTime = 0.0f;
    m_PendingActivationTime = 0.0f;
    m_PendingCamera = nullptr;
    m_ActiveBlend = nullptr;
    m_CurrentChild = nullptr;
}

// Builds a new array and leaves the given one unchanged; if the array can't be created, the child
// order itself is used.
scripting::Array* VevazuraduzClearShot::RandomizeChildren(scripting::Array* children)
{
    const std::int32_t count = ChildCount(children);
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        keys.emplace_back(i, static_cast<std::int32_t>(RazezAraruz::Random::Range(0.0f, kRandomKeyRange)));
    // Keys are cut to whole numbers, so two can be equal, and the stable sort then keeps child
    // order. Keys 512, 40 and 512 give the order 1, 0, 2.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    scripting::Array* order = scripting::ArrayNew(VirtualCameraBase::ManagedClass(), count, nullptr);
    if (order == nullptr)
        return children;
    auto** data = scripting::ArrayData<VirtualCameraBase*>(order);
    for (std::int32_t i = 0; i < count; ++i)
        data[i] = ChildAt(children, keys[static_cast<std::size_t>(i)].first);
    return order;
}

// Returns the child to show but leaves it to ComputeState to store it. The scan finds the leader;
// the activation and pending times then decide whether the leader or the current child is
// returned.
IVirtualCamera* VevazuraduzClearShot::ChooseCurrentChild(float deltaTime)
{
    scripting::Array* children = m_ChildCameras;
    if (ChildCount(children) == 0)
    {
        m_ActivationTime = 0.0f;
        return nullptr;
    }
    if (!m_RandomizeChoice)
        m_RandomizedChildren = nullptr;
    else if (ChildCount(children) > 1)
    {
        // The order is kept across frames until a switch or a change of children, since a new
        // shuffle each frame could move the choice between equals.
        if (m_RandomizedChildren == nullptr)
            m_RandomizedChildren = RandomizeChildren(children);
        children = m_RandomizedChildren;
    }
    VirtualCameraBase* current = AsCameraBase(m_CurrentChild);
    // A destroyed or switched-off child must not take part as the score to beat.
    if (m_CurrentChild != nullptr && (!Alive(current) || !current->get_gameObject()->get_activeSelf()))
    {
        m_CurrentChild = nullptr;
        current = nullptr;
    }

    // The best child's score is read once each time it changes, not at every comparison.
    VirtualCameraBase* best = current;
    // Starting from the current child makes it win ties: a rival needs a higher score, or the same
    // score and a higher priority.
    float bestScore = best != nullptr ? best->State().ShotScore : 0.0f;
    const std::int32_t count = ChildCount(children);
    for (std::int32_t i = 0; i < count; ++i)
    {
        VirtualCameraBase* c = ChildAt(children, i);
        if (!Alive(c) || !c->get_gameObject()->get_activeInHierarchy())
            continue;
        const float score = c->State().ShotScore;
        // While m_RandomizeNow is set, an equal rival also replaces the best so far, so the last
        // of the equals in the random order wins. At other times the first one wins if there is no
        // current child.
        if (best == nullptr || score > bestScore ||
            (score == bestScore && c->m_Priority > best->m_Priority) ||
            (m_RandomizeChoice && m_RandomizeNow && c != current && score == bestScore &&
             c->m_Priority == best->m_Priority))
        {
            best = c;
            bestScore = score;
        }
    }
    m_RandomizeNow = false;
    const float now = RazezAraruz::Time::get_time();
    IVirtualCamera* bestCamera = best != nullptr ? best->AsInterface() : nullptr;

    if (m_ActivationTime != 0.0f)
    {
        // The current child leads again, so a waiting rival loses the time it has gathered.
        if (m_CurrentChild == bestCamera)
        {
            m_PendingActivationTime = 0.0f;
            m_PendingCamera = nullptr;
            return bestCamera;
        }
        if (deltaTime >= 0.0f && m_PendingActivationTime != 0.0f && m_PendingCamera == best)
        {
            // Both waits must have passed. With m_ActivateAfter 0.5, m_MinDuration 2, activation
            // at 10 and the rival pending since 11, the switch fails at 11.6 (only 1.6 live) and
            // happens at 12.1.
            if (now - m_PendingActivationTime > m_ActivateAfter && now - m_ActivationTime > m_MinDuration)
            {
                m_RandomizedChildren = nullptr;
                m_ActivationTime = now;
                m_PendingActivationTime = 0.0f;
                m_PendingCamera = nullptr;
                return bestCamera;
            }
            return m_CurrentChild;
        }
    }
    m_PendingActivationTime = 0.0f;
    m_PendingCamera = nullptr;
    // Reached with a new leader, on a reset frame or at the first choice. Only a new leader on a
    // normal frame has to wait, and its wait starts now.
    if (deltaTime >= 0.0f && m_ActivationTime > 0.0f &&
        (m_ActivateAfter > 0.0f || now - m_ActivationTime < m_MinDuration))
    {
        m_PendingCamera = best;
        m_PendingActivationTime = now;
        return m_CurrentChild;
    }
    // Dropping the order here gives the next choice a new shuffle.
    m_RandomizedChildren = nullptr;
    m_ActivationTime = now;
    return bestCamera;
}

void VevazuraduzClearShot::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp, float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    // Kept for ComputeState, which hands it to the child and then clears it.
    m_IncomingFrom = fromCamera;
    // During a blend the child is kept, because the blend is still leading to it.
    if (m_RandomizeChoice && m_ActiveBlend == nullptr)
    {
        m_CurrentChild = nullptr;
        m_RandomizedChildren = nullptr;
    }
    ComputeState(worldUp, deltaTime);
}

// Goes to inactive children as well, so their stored positions follow the jump before they are
// next shown.
void VevazuraduzClearShot::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    RefreshChildren();
    const std::int32_t count = ChildCount(m_ChildCameras);
    for (std::int32_t i = 0; i < count; ++i)
        if (VirtualCameraBase* child = ChildAt(m_ChildCameras, i); Alive(child))
            child->AsInterface()->OnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}

// Chooses the child, starts or advances the blend, then takes the state from the blend or, without
// one, from the child.
void VevazuraduzClearShot::ComputeState(Vector3 worldUp, float deltaTime)
{
    // A negative deltaTime marks a reset, which makes the choice immediate and ends a running
    // blend below.
    if (!get_PreviousStateValid())
        deltaTime = -1.0f;
    RefreshChildren();
    IVirtualCamera* previous = m_CurrentChild;
    m_CurrentChild = ChooseCurrentChild(deltaTime);
    if (m_CurrentChild != nullptr && m_CurrentChild != previous)
    {
        // The new child is told before its state is used for a blend or read as the result.
        m_CurrentChild->OnTransitionIn(previous, worldUp, deltaTime);
        VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
        registry->RaiseCameraActivatedEvent(m_CurrentChild, previous);
        if (previous != nullptr)
        {
            // The running blend is passed in as well, since a change can come before the last one
            // has finished. A null result is a cut.
            m_ActiveBlend =
                BuildBlend(previous, m_CurrentChild, SelectBlend(previous, m_CurrentChild), m_ActiveBlend);
            if (m_ActiveBlend == nullptr)
                registry->RaiseCameraCutEvent(m_CurrentChild);
        }
    }

    bool blended = false;
    if (m_ActiveBlend != nullptr)
    {
        // A reset adds the whole duration, so the test below ends the blend: 0.5 of 2 seconds
        // becomes 2.5.
        m_ActiveBlend->Elapsed += deltaTime >= 0.0f ? deltaTime : m_ActiveBlend->Duration;
        if (m_ActiveBlend->Duration <= m_ActiveBlend->Elapsed || !m_ActiveBlend->get_IsValid())
            m_ActiveBlend = nullptr;
        else
        {
            m_ActiveBlend->UpdateState(worldUp, deltaTime);
            m_State = m_ActiveBlend->get_State();
            blended = true;
        }
    }
    // With neither blend nor child, m_State keeps its last value.
    if (!blended && m_CurrentChild != nullptr)
    {
        if (m_IncomingFrom != nullptr)
            m_CurrentChild->OnTransitionIn(m_IncomingFrom, worldUp, deltaTime);
        m_State = m_CurrentChild->State();
    }
    // Cleared even if a blend ran, so the camera that came before is used for one update only.
    m_IncomingFrom = nullptr;
    RunExtensions(this, PipelineStage::Final, m_State, deltaTime);
    set_PreviousStateValid(true);
}

// The member list is included in three modes: declared in the header, defined here and registered
// below. A member added to the list reaches all three.
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzClearShot
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzClearShot, Vevazuraduz::kVevazuraduzNamespace, "VevazuraduzClearShot",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzClearShot");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.members.inc"
}
