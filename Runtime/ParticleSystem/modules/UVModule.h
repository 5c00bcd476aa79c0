#pragma once
// The texture sheet animation module of a particle system: each particle runs through the tiles of
// a texture grid or through a list of sprites over its lifetime. The module computes one value per
// particle, its frame as a fraction of the whole animation (UVFrameKernels.h), and keeps a table of
// sprite rectangles for the renderer, which turns both into texture coordinates.
//
// Threads: the frame pass runs where the renderer prepares its data and only reads the module and
// the particles (the keyframe form refreshes the curves' evaluation caches); the sprite table and
// the renderer's properties are written on the main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class Renderer;
struct ParticleStorage;

enum UVModuleMode : int32_t
{
    kUVModeTileSheet = 0,
    kUVModeSpriteList = 1,
};

enum ParticleSystemAnimationType : int32_t
{
    kAnimationTypeFullSheet = 0,
    kAnimationTypeOneRow = 1,
};

// One entry of the sprite list.
struct UVModuleSprite
{
    static const char* GetTypeString() { return "SpriteData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sprite, "sprite");
    }

    PPtr<Object> sprite;
};

// One usable sprite of the list as the renderer draws it.
struct SpriteFrame
{
    // (uMin, vMin, uMax, vMax): the sprite's texture rectangle over the texture's size in pixels.
    Vector4f uvRect{0.0f, 0.0f, 0.0f, 0.0f};
    // (0.5, 0.5) minus the sprite's normalised pivot.
    Vector2f pivotOffset{0.0f, 0.0f};
    // The rectangle's width and height over the width of the first usable sprite.
    Vector2f relativeSize{1.0f, 1.0f};
};
static_assert(sizeof(SpriteFrame) == 32, "the renderer reads eight floats a frame");

class UVModule : public ParticleSystemModule
{
public:
    explicit UVModule(MemLabelId label = kMemParticles)
        : frameOverTime(label), startFrame(label), sprites(label), spriteFrames(label)
    {
        mainTextureSet = false;
        Reset();
    }

    static const char* GetTypeString() { return "UVModule"; }

    // The defaults: switched off, a one-tile sheet run through once from the first frame, rows
    // picked at random, every texture channel animated, one empty sprite entry (an existing first
    // entry stays).
    void Reset()
    {
        enabled = false;
        mode = kUVModeTileSheet;
        MinMaxCurveInit(frameOverTime, kCurveModeCurve, kParticleFrameCurveLimit);
        MinMaxCurveInit(startFrame, kCurveModeConstant, 0.0f);
        tilesX = 1;
        tilesY = 1;
        animationType = kAnimationTypeFullSheet;
        rowIndex = 0;
        cycles = 1.0f;
        uvChannelMask = -1;
        flipU = 0.0f;
        flipV = 0.0f;
        randomRow = true;
        sprites.resize(1);
    }

    // The frame pass: frames[i] for every particle of the storage, from the layout's kernel group
    // (sprite list, one row of the sheet or the whole sheet) and the two curves' forms. frames holds
    // the particle count rounded up to a multiple of four; the padding slots are written too. The
    // caller checks `enabled`.
    void Update(const ParticleStorage& particles, float* frames) const;

    // Rebuilds the sprite table from the sprite list and sets the first sprite's texture as
    // "_MainTex" on the renderer's own properties. Switched off or on the tile sheet, the
    // properties the module set are released instead. Sprites on different textures all show the
    // first usable one; without any usable sprite the table holds one empty record.
    void UpdateSpriteFrames(Renderer& renderer);

    // The frames the renderer steps through: the sprite table's records in the sprite-list mode,
    // else the sheet's tiles (as a 64-bit product: two large stored tile counts do not overflow).
    int64_t GetFrameCount() const
    {
        if (mode == kUVModeSpriteList)
            return int64_t(spriteFrames.size());
        return int64_t(tilesX) * int64_t(tilesY);
    }

    // Keeps the fixed row on the sheet.
    void CheckConsistency() { rowIndex = rowIndex < 0 ? 0 : (rowIndex < tilesY - 1 ? rowIndex : tilesY - 1); }

    // Every pass brings each field into its range right after it; the row and the channel mask are
    // left to the consistency check and the renderer.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(mode, "mode");
        mode = ClampParticleInt(mode, kUVModeTileSheet, kUVModeSpriteList);
        transfer.Transfer(frameOverTime, "frameOverTime");
        UVModuleClampFrameCurve(frameOverTime);
        transfer.Transfer(startFrame, "startFrame");
        UVModuleClampFrameCurve(startFrame);
        transfer.Transfer(tilesX, "tilesX");
        tilesX = tilesX < 1 ? 1 : tilesX;
        transfer.Transfer(tilesY, "tilesY");
        tilesY = tilesY < 1 ? 1 : tilesY;
        transfer.Transfer(animationType, "animationType");
        animationType = ClampParticleInt(animationType, kAnimationTypeFullSheet, kAnimationTypeOneRow);
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        cycles = ClampParticleFloatMin(cycles, 1.0f);
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        flipU = ClampParticleFloat(flipU, 0.0f, 1.0f);
        transfer.Transfer(flipV, "flipV");
        flipV = ClampParticleFloat(flipV, 0.0f, 1.0f);
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        transfer.Transfer(sprites, "sprites");
        transfer.Align();
    }

    int32_t mode = kUVModeTileSheet;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kAnimationTypeFullSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;
    // Not stored: whether the module has set the main texture on the renderer's properties.
    bool mainTextureSet = false;
    dynamic_array<UVModuleSprite> sprites;
    // Not stored: one record per usable sprite, rebuilt by UpdateSpriteFrames.
    dynamic_array<SpriteFrame> spriteFrames;

private:
    // Drops the renderer's own properties when the module set "_MainTex" on them.
    void ReleaseMainTexture(Renderer& renderer);
};
