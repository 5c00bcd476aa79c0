// Animated surface materials and the aim arrow (see SurfaceAnimators.h).

#include "Game/Board/SurfaceAnimators.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Game/Board/BoardBlock.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Object;
using RazezAraruz::Renderer;
using RazezAraruz::Vector2;

// Renderer and material slots are tested through the engine's own conversion to bool, not by
// comparing pointers, so a slot counts as usable only when the engine says so.
bool IsLive(Object* object)
{
    return Object::op_Implicit(object);
}

// "<object name> <text>" as an error of the managed log.
void LogObjectError(Object* object, const char* text)
{
    std::string name;
    // The name stays empty for an object that is not live or has no name, and the message then
    // starts with "An object".
    if (IsLive(object))
        scripting::StringToUtf8(object->get_name(), name);
    const std::string message = (name.empty() ? std::string("An object") : name) + " " + text;
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

// The renderer slot, filled from the behaviour's game object when empty; the first miss is logged.
template <class Behaviour>
Renderer* FetchRenderer(Behaviour* self)
{
    // A template because MaterialAnimator and AimArrow have no common base that holds these slots.
    // The lookup is repeated while the slot is empty, so a renderer added later is still picked
    // up.
    if (!IsLive(self->m_Renderer))
        self->m_Renderer = self->template GetComponent<Renderer>();
    if (IsLive(self->m_Renderer))
        return self->m_Renderer;
    // The flag lives on the behaviour and is not reset here, so a missing renderer gives one error
    // per object instead of one per call.
    if (!self->m_ReportedNoRenderer)
    {
        self->m_ReportedNoRenderer = true;
        LogObjectError(self, kSurfaceNoRendererMessage);
    }
    return nullptr;
}

// The renderer's material as a new material of its own, set on the renderer.
RazezAraruz::Material* OwnMaterial(Renderer* renderer)
{
    // The copy is what lets a caller move the texture offset of one renderer without moving it on
    // others that use the same shared material.
    RazezAraruz::Material* material = RazezAraruz::Material::New(renderer->get_sharedMaterial());
    renderer->set_material(material);
    return material;
}
} // namespace

// ---- MaterialAnimator ----

void MaterialAnimator::Construct()
{
    // With a tiling of 2 the texture scale becomes 1/2, so one repeat spans two blocks. Tiling
    // also multiplies the scroll: at speed 1 the offset moves by 2 per second.
    m_ScrollSpeed = Vector2{1, 1};
    m_Tiling = Vector2{2, 2};
    m_PulseFrequency = Vector2{1, 1};
    m_KeepRotation = true;
}

Renderer* MaterialAnimator::RendererOrReport()
{
    return FetchRenderer(this);
}

void MaterialAnimator::Awake()
{
    // A miss is silent here; the error is left to RendererOrReport, when the renderer is really
    // needed.
    if (!IsLive(m_Renderer))
        m_Renderer = GetComponent<Renderer>();
}

void MaterialAnimator::OnValidate()
{
    Awake();
}

void MaterialAnimator::Update()
{
    Animate();
}

// 1. its own material; 2. one texture repeat per m_Tiling blocks; 3. the offset of the block's cell
// within its repeat (x to the right, y downward as the grid's rows run); 4. unless the rotation is
// kept, the block's facing undone about y so the texture runs with the grid.
void MaterialAnimator::Setup(BoardBlock* block)
{
    // Checked before the material is made, so a failed setup leaves m_Material as it was and
    // Animate has nothing new to move.
    if (block == nullptr)
    {
        LogObjectError(this, "was set up without a block: its surface is not aligned");
        return;
    }
    Renderer* renderer = RendererOrReport();
    if (renderer == nullptr)
        return;
    m_Material = OwnMaterial(renderer);
    m_Material->set_mainTextureScale(Vector2{1.0f / m_Tiling.x, 1.0f / m_Tiling.y});
    // With tiling 2, block (3, 1) gets the offset (0.5, -0.5). fmod keeps the sign of its first
    // argument, so x = -1 gives -0.5, which on a repeating texture is the same place as 0.5.
    const float x = static_cast<float>(block->get_X());
    const float y = static_cast<float>(block->get_Y());
    m_Material->set_mainTextureOffset(
        Vector2{std::fmod(x, m_Tiling.x) / m_Tiling.x, -std::fmod(y, m_Tiling.y) / m_Tiling.y});
    if (!m_KeepRotation)
    {
        RazezAraruz::Transform* transform = get_transform();
        // The tilt about x and z is carried over; only the turn about y is set to zero.
        const RazezAraruz::Vector3 euler = transform->get_eulerAngles();
        transform->set_rotation(RazezAraruz::Quaternion::Euler(euler.x, 0, euler.z));
    }
}

void MaterialAnimator::Animate()
{
    // Before a successful Setup there is no material, and the animator does nothing.
    if (!IsLive(m_Material))
        return;
    const float deltaTime = RazezAraruz::Time::get_deltaTime();
    float dx = deltaTime * m_ScrollSpeed.x * m_Tiling.x;
    float dy = deltaTime * m_ScrollSpeed.y * m_Tiling.y;
    if (m_Pulse)
    {
        const float time = RazezAraruz::Time::get_time();
        // Maps the sine from -1..1 to 0..1, so x slows to a halt and speeds up again but does not
        // run backwards.
        dx *= (std::sin(time * m_PulseFrequency.x) + 1) * 0.5f;
        dy *= ((1 - std::sin(time * m_PulseFrequency.y)) + 1) * 0.5f;
    }
    // The offset is read back from the material instead of kept in a field, so the scroll adds to
    // the grid alignment made by Setup.
    Vector2 offset = m_Material->get_mainTextureOffset();
    offset.x += dx;
    offset.y += dy;
    m_Material->set_mainTextureOffset(offset);
}

// ---- SpriteFrameAnimator ----

void SpriteFrameAnimator::Construct()
{
    MaterialAnimator::Construct();
    m_Frames = scripting::List<RazezAraruz::Texture*>::New();
    m_FrameTime = 1.0f / 12.0f;
    // Holds only until Awake works out the length from the frames.
    m_LoopLength = 1;
}

void SpriteFrameAnimator::Awake()
{
    MaterialAnimator::Awake();
    const std::int32_t count = m_Frames != nullptr ? m_Frames->GetCount() : 0;
    // Four frames of 0.25 s give 1.0, where the tiny addend is lost in rounding; with no frames it
    // keeps the length above zero.
    m_LoopLength = static_cast<float>(count) * m_FrameTime + std::numeric_limits<float>::denorm_min();
}

void SpriteFrameAnimator::Update()
{
    Animate();
    StepFrames();
}

std::int32_t SpriteFrameAnimator::FrameAt(float time)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(m_FrameTime > 0) || !std::isfinite(m_FrameTime))
        return -1;
    const double index = std::floor(static_cast<double>(time) / static_cast<double>(m_FrameTime));
    // The range is tested in double before the cast, because converting an out-of-range value to
    // an integer is undefined.
    if (!(index >= 0) || index >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return -1;
    return static_cast<std::int32_t>(index);
}

void SpriteFrameAnimator::StepFrames()
{
    // A frame time that is not positive has no frames to step through: frame 0 stays.
    if (!(m_FrameTime > 0) || !std::isfinite(m_FrameTime))
        return;
    // Taken before the timer moves, so the texture is set only when the index changes. With 0.25 s
    // frames, going from 0.24 to 0.26 changes frame 0 to frame 1.
    const std::int32_t previous = FrameAt(m_Timer);
    m_Timer += RazezAraruz::Time::get_deltaTime();
    if (m_Timer > m_LoopLength)
        m_Timer -= m_LoopLength;
    const std::int32_t current = FrameAt(m_Timer);
    const std::int32_t count = m_Frames != nullptr ? m_Frames->GetCount() : 0;
    // A timer exactly at the loop length gives current == count, which this check keeps away from
    // GetItem.
    if (current == previous || current < 0 || current >= count || !IsLive(m_Material))
        return;
    m_Material->set_mainTexture(m_Frames->GetItem(current));
}

// ---- AimArrow ----

Renderer* AimArrow::RendererOrReport()
{
    return FetchRenderer(this);
}

void AimArrow::Awake()
{
    if (!IsLive(m_Renderer))
        m_Renderer = GetComponent<Renderer>();
}

void AimArrow::Start()
{
    // The arrow scrolls its own material copy; without a renderer m_Material stays unset and
    // Update returns early.
    if (Renderer* renderer = RendererOrReport())
        m_Material = OwnMaterial(renderer);
    SetVisible(false);
}

void AimArrow::Update()
{
    // A hidden arrow does not scroll, so its texture resumes from where it stopped.
    if (!m_Visible || !IsLive(m_Material))
        return;
    Vector2 offset = m_Material->get_mainTextureOffset();
    offset.x -= RazezAraruz::Time::get_deltaTime();
    m_Material->set_mainTextureOffset(offset);
}

void AimArrow::SetVisible(bool visible)
{
    // Compared with the old state, so this must come before m_Visible is overwritten; showing an
    // arrow that is already visible gives no second haptic tick.
    if (visible && !m_Visible)
        HapticFeedback::Selection();
    if (Renderer* renderer = RendererOrReport())
        renderer->set_enabled(visible);
    // Stored even without a renderer, so the haptics of SetFacing still follow the visible state.
    m_Visible = visible;
}

void AimArrow::SetFacing(std::int32_t direction)
{
    // A hidden arrow turns silently, and repeating the same direction gives no feedback.
    if (m_Visible && direction != m_Facing)
        HapticFeedback::Selection();
    m_Facing = direction;
    // In float: a crafted direction cannot overflow the product.
    const float yaw = static_cast<float>(direction) * 90.0f;
    // Each direction step is a quarter turn about y: 1 gives 90 degrees, 3 gives 270. The rotation
    // is relative to the parent.
    get_CachedTransform()->set_localRotation(RazezAraruz::Quaternion::Euler(0, yaw, 0));
}
} // namespace Game

// ---- Class records ----

namespace
{
using scripting::FieldRecord;
constexpr std::uint16_t kPrivate = scripting::kFieldPrivate;
constexpr std::uint16_t kCallback = scripting::kMethodPrivate;

// Returns the field reference again, so the call can wrap the expression that makes the record.
FieldRecord& Serialized(FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace

using Game::AimArrow;
using Game::MaterialAnimator;
using Game::SpriteFrameAnimator;

namespace Game
{
// One member list serves three passes: the header includes it to declare members, this block to
// define them, and the class records below to register them. A member changed in the list
// therefore changes in all three.
#define SCRIPTING_MEMBERS_DEFINE MaterialAnimator
#include "Game/Board/MaterialAnimator.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SpriteFrameAnimator
#include "Game/Board/SpriteFrameAnimator.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AimArrow
#include "Game/Board/AimArrow.members.inc"
} // namespace Game

// The using directive lets the included list name Game types without a prefix, since the record
// stands outside that namespace.
SCRIPTING_CLASS(Game::MaterialAnimator, Game::kGameNamespace, "MaterialAnimator", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/MaterialAnimator.members.inc"
}

SCRIPTING_CLASS(Game::SpriteFrameAnimator, Game::kGameNamespace, "SpriteFrameAnimator", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/SpriteFrameAnimator.members.inc"
}

SCRIPTING_CLASS(Game::AimArrow, Game::kGameNamespace, "AimArrow", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/AimArrow.members.inc"
}
