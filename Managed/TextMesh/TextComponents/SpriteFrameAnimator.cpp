// TMP_SpriteFrameAnimator (see TextBase.h): one coroutine per animated sprite character.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/TextMesh/Assets/MeshInfo.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// Plays a text's sprite characters as looping frame animations by rewriting their quads in the
// text's vertex and UV arrays. Animate checks the sprite range, starts one AnimationLoop coroutine
// and records the character in m_ActiveCharacters, which turns away further requests for that
// character until StopAll empties it. The loop waits once, takes a snapshot of the character and
// its buffers, then adds up frame time and, whenever enough has passed, writes a quad and steps to
// the next sprite. Awake has to find the owner text first, because a loop without a live owner
// ends before drawing.
constexpr std::int32_t kInitialActiveCapacity = 16;
constexpr std::int32_t kQuadVertices = 4;

// A destroyed asset counts as zero sprites. CycleFits and WriteFrame rely on this: a count of zero
// rejects every start and every frame.
std::int32_t SpriteCount(TMP_SpriteAsset* asset)
{
    if (!RazezAraruz::Object::IsAlive(asset) || asset->records == nullptr)
        return 0;
    return asset->records->GetCount();
}

// The end of the cycle: the asset's last sprite when `end` is not below the sprite count.
std::int32_t ClampedEnd(std::int32_t end, std::int32_t count)
{
    // With 8 sprites an end of 20 becomes 7, while an end of 5 stays 5.
    return end >= count ? count - 1 : end;
}

// Whether the cycle start .. end can be shown from the asset's sprites.
bool CycleFits(std::int32_t start, std::int32_t end, std::int32_t count)
{
    // Over 8 sprites, 3 .. 20 passes as 3 .. 7. A start of 5 with an end of 3 fails, and so does a
    // negative end, which clamping does not raise.
    return start >= 0 && start < count && start <= ClampedEnd(end, count);
}

// 1 / |frameRate| (the absolute value taken without overflow); a rate of 0 gives +infinity.
float TargetTime(std::int32_t frameRate)
{
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(frameRate));
    // No elapsed time exceeds infinity, so a rate of 0 keeps the loop running without drawing.
    if (magnitude == 0)
        return std::numeric_limits<float>::infinity();
    // Rates of 10 and -10 both give 0.1 seconds; the sign matters only in NextFrame.
    return 1.0f / static_cast<float>(magnitude);
}

// What one loop keeps across its yields. charInfo and meshInfo are copies made once by
// TakeCharacter, but the arrays inside meshInfo are references, so writes through them land in the
// shared buffers.
struct AnimationState
{
    std::int32_t start;
    // Inclusive, and already clamped to the last sprite the asset had when the loop began.
    std::int32_t end;
    std::int32_t currentFrame;
    TMP_SpriteAsset* spriteAsset;
    std::int32_t currentCharacter;
    std::int32_t framerate;
    TMP_CharacterInfo charInfo;
    std::int32_t materialIndex;
    std::int32_t vertexIndex;
    TMP_MeshInfo meshInfo;
    float elapsedTime;
    float targetTime;
};

// Copies what the animation reads from the text; false (nothing copied that is used) when the text
// no longer has the character, its buffer or its four vertices.
bool TakeCharacter(TMP_TextBase* text, AnimationState& state)
{
    TMP_TextInfo* info = text->m_TextInfo;
    if (info == nullptr || info->characterInfo == nullptr || state.currentCharacter < 0 ||
        static_cast<std::size_t>(state.currentCharacter) >= scripting::ArrayLength(info->characterInfo))
        return false;
    state.charInfo = scripting::ArrayData<TMP_CharacterInfo>(info->characterInfo)[state.currentCharacter];
    state.materialIndex = state.charInfo.materialReferenceIndex;
    state.vertexIndex = state.charInfo.vertexIndex;
    if (info->meshInfo == nullptr || state.materialIndex < 0 ||
        static_cast<std::size_t>(state.materialIndex) >= scripting::ArrayLength(info->meshInfo))
        return false;
    state.meshInfo = scripting::ArrayData<TMP_MeshInfo>(info->meshInfo)[state.materialIndex];
    const TMP_MeshInfo& buffer = state.meshInfo;
    if (state.vertexIndex < 0 || buffer.vertices == nullptr || buffer.texCoords0 == nullptr)
        return false;
    // Widening before the addition keeps an index near the 32-bit limit from overflowing. For
    // vertexIndex 8, last is 12, so both arrays need at least 12 entries. WriteFrame indexes the
    // arrays without checks on the strength of this test.
    const std::size_t last = static_cast<std::size_t>(state.vertexIndex) + kQuadVertices;
    return last <= scripting::ArrayLength(buffer.vertices) &&
           last <= scripting::ArrayLength(buffer.texCoords0);
}

// Writes the quad of sprite currentFrame; false when the frame cannot be drawn (the sprite, its
// sheet or its font metrics gone or degenerate), which leaves the buffers as they are.
bool WriteFrame(TMP_TextBase* text, AnimationState& state)
{
    // Tested at each draw, because the asset can be destroyed or lose sprites while the loop is
    // suspended.
    if (state.currentFrame < 0 || state.currentFrame >= SpriteCount(state.spriteAsset))
        return false;
    TMP_SpriteRecord* s = state.spriteAsset->records->GetItem(state.currentFrame);
    RazezAraruz::Texture* sheet = state.spriteAsset->sheet;
    TMP_FontAsset* font = state.charInfo.fontAsset;
    // The height is a divisor below; the negated comparison rejects NaN as well as zero and
    // negative values.
    if (s == nullptr || !RazezAraruz::Object::IsAlive(sheet) || !RazezAraruz::Object::IsAlive(font) ||
        font->get_faceInfo() == nullptr || !(s->height > 0.0f))
        return false;
    const float sheetWidth = static_cast<float>(sheet->get_width());
    const float sheetHeight = static_cast<float>(sheet->get_height());
    if (!(sheetWidth > 0.0f) || !(sheetHeight > 0.0f))
        return false;

    // Scales sprite units to text units. With ascender 80, height 40, sprite scale 1 and character
    // scale 0.5, k is 1; a yOffset of 30 then puts the quad from 10 below the baseline to 30 above
    // it.
    const float k = font->get_faceInfo()->ascender / s->height * s->scale * state.charInfo.scale;
    const float ox = state.charInfo.origin;
    const float oy = state.charInfo.baseline;
    const RazezAraruz::Vector3 bottomLeft{ox + k * s->xOffset, oy + k * (s->yOffset - s->height), 0.0f};
    const RazezAraruz::Vector3 topLeft{bottomLeft.x, oy + k * s->yOffset, 0.0f};
    const RazezAraruz::Vector3 topRight{ox + k * (s->xOffset + s->width), topLeft.y, 0.0f};
    const RazezAraruz::Vector3 bottomRight{topRight.x, bottomLeft.y, 0.0f};
    const RazezAraruz::Vector3 corners[kQuadVertices] = {bottomLeft, topLeft, topRight, bottomRight};

    // Pixels become fractions of the sheet: on a sheet 256 wide, a sprite at x 64 with width 32
    // spans 0.25 to 0.375. The corner order must match that of the positions above, or the image
    // would be turned or mirrored.
    const RazezAraruz::Vector2 uvBottomLeft{s->x / sheetWidth, s->y / sheetHeight};
    const RazezAraruz::Vector2 uvTopLeft{uvBottomLeft.x, (s->y + s->height) / sheetHeight};
    const RazezAraruz::Vector2 uvTopRight{(s->x + s->width) / sheetWidth, uvTopLeft.y};
    const RazezAraruz::Vector2 uvBottomRight{uvTopRight.x, uvBottomLeft.y};
    const RazezAraruz::Vector2 uvs[kQuadVertices] = {uvBottomLeft, uvTopLeft, uvTopRight, uvBottomRight};

    RazezAraruz::Vector3* vertices = scripting::ArrayData<RazezAraruz::Vector3>(state.meshInfo.vertices);
    RazezAraruz::Vector2* texCoords = scripting::ArrayData<RazezAraruz::Vector2>(state.meshInfo.texCoords0);
    for (std::int32_t i = 0; i < kQuadVertices; ++i)
    {
        vertices[state.vertexIndex + i] = corners[i];
        texCoords[state.vertexIndex + i] = uvs[i];
    }
    RazezAraruz::Mesh* mesh = state.meshInfo.mesh;
    if (RazezAraruz::Object::IsAlive(mesh))
    {
        mesh->set_vertices(state.meshInfo.vertices);
        mesh->set_uv(state.meshInfo.texCoords0);
    }
    text->UploadGeometry(mesh, state.materialIndex);
    return true;
}

// Both directions start at the first sprite and wrap within the range. For 2 .. 5, a rate of 10
// shows 2, 3, 4, 5, 2 and a rate of -10 shows 2, 5, 4, 3, 2.
std::int32_t NextFrame(const AnimationState& state)
{
    if (state.framerate > 0)
        return state.currentFrame < state.end ? state.currentFrame + 1 : state.start;
    return state.currentFrame > state.start ? state.currentFrame - 1 : state.end;
}

scripting::CoroutineBody AnimationLoop(TMP_SpriteFrameAnimator* animator, std::int32_t currentCharacter,
                                       TMP_SpriteAsset* spriteAsset, std::int32_t start, std::int32_t end,
                                       std::int32_t framerate)
{
    if (!RazezAraruz::Object::IsAlive(animator->m_OwnerText))
        co_return;
    // The text's buffers are read after this wait, so the snapshot reflects them as they are on
    // resuming, not at the request.
    co_yield nullptr;

    TMP_TextBase* text = animator->m_OwnerText;
    const std::int32_t count = SpriteCount(spriteAsset);
    // The asset may have changed since the request.
    if (!RazezAraruz::Object::IsAlive(text) || !CycleFits(start, end, count))
        co_return;
    AnimationState state{};
    state.start = start;
    state.end = ClampedEnd(end, count);
    state.currentFrame = start;
    state.spriteAsset = spriteAsset;
    state.currentCharacter = currentCharacter;
    state.framerate = framerate;
    if (!TakeCharacter(text, state))
        co_return;
    state.elapsedTime = 0.0f;
    state.targetTime = TargetTime(framerate);

    for (;;)
    {
        // With a target of 0.1 and frames of 0.04 seconds, the sum reaches 0.12 after three frames
        // and the next pass draws.
        if (state.elapsedTime > state.targetTime)
        {
            // The overshoot is dropped, not carried over, so a long frame advances the animation
            // by one sprite at most.
            state.elapsedTime = 0.0f;
            if (!RazezAraruz::Object::IsAlive(text))
                co_return;
            // The result is not needed: a sprite that cannot be drawn still takes its turn, with
            // the previous quad left showing.
            WriteFrame(text, state);
            state.currentFrame = NextFrame(state);
        }
        state.elapsedTime += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
}
} // namespace

void TMP_SpriteFrameAnimator::Construct()
{
    m_ActiveCharacters = scripting::Dictionary<std::int32_t, bool>::New(kInitialActiveCapacity);
}

void TMP_SpriteFrameAnimator::Awake()
{
    m_OwnerText = GetComponent<TMP_TextBase>();
}

void TMP_SpriteFrameAnimator::StopAll()
{
    // The loops stop before the table is cleared. A loop left running could otherwise share a
    // character with a newly started one, both writing the same quad.
    StopAllCoroutines();
    if (m_ActiveCharacters != nullptr)
        m_ActiveCharacters->Clear();
}

bool TMP_SpriteFrameAnimator::IsAnimating(std::int32_t character)
{
    // Answers from the table, not from the coroutine: the key stays until StopAll, even when the
    // loop has returned by itself.
    return m_ActiveCharacters != nullptr && m_ActiveCharacters->ContainsKey(character);
}

void TMP_SpriteFrameAnimator::Animate(std::int32_t currentCharacter, TMP_SpriteAsset* spriteAsset,
                                      std::int32_t start, std::int32_t end, std::int32_t frameRate)
{
    if (m_ActiveCharacters == nullptr)
        m_ActiveCharacters = scripting::Dictionary<std::int32_t, bool>::New(kInitialActiveCapacity);
    // A repeated request is dropped even when it names another asset, range or rate; the first one
    // keeps its settings.
    if (m_ActiveCharacters->ContainsKey(currentCharacter))
        return;
    const std::int32_t count = SpriteCount(spriteAsset);
    // A rejected request records no key, so a later one with a valid range can still start.
    if (!CycleFits(start, end, count))
    {
        RazezAraruz::Debug::LogWarningWithContext(
            scripting::StringNew((std::string(kSpriteAnimationOutOfRangeMessage) + std::to_string(start) +
                                  ".." + std::to_string(end) + " over " + std::to_string(count) + " sprites")
                                     .c_str()),
            this);
        return;
    }
    StartCoroutine(scripting::CoroutineEnumerator::Start(
        AnimationLoop(this, currentCharacter, spriteAsset, start, end, frameRate)));
    m_ActiveCharacters->Add(currentCharacter, true);
}
} // namespace TextMesh

using TextMesh::TMP_SpriteFrameAnimator;

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_SpriteFrameAnimator
#include "Managed/TextMesh/TextComponents/TMP_SpriteFrameAnimator.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SpriteFrameAnimator, TextMesh::kTextMeshNamespace, "TMP_SpriteFrameAnimator",
                TextMesh::kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_SpriteFrameAnimator.members.inc"
}
