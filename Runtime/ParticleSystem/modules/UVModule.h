#pragma once
// The texture sheet animation module of a particle system: each particle runs through the tiles of
// a texture grid or through a list of sprites over its lifetime. So far it carries its stored
// settings; the frame pass and the sprite table build on them.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;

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

class UVModule : public ParticleSystemModule
{
public:
    explicit UVModule(MemLabelId label = kMemParticles)
        : frameOverTime(label), startFrame(label), sprites(label)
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
};
