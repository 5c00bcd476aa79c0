/*
 * Turns engine blend, depth and stencil descriptions into their GL forms. Each function copies the
 * description into its result and translates the enums beside it, so both forms travel together.
 * Blend translation also compares the render targets to derive two summary flags.
 */
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"

BlendStateGLES TranslateBlendState(const GfxBlendState& desc)
{
    BlendStateGLES out;
    out.desc = desc;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        BlendTargetGLES& t = out.target[i];
        t.srcColor = TranslateBlendFactor(desc.srcBlend[i]);
        t.dstColor = TranslateBlendFactor(desc.destBlend[i]);
        t.srcAlpha = TranslateBlendFactor(desc.srcBlendAlpha[i]);
        t.dstAlpha = TranslateBlendFactor(desc.destBlendAlpha[i]);
        t.colorOp = TranslateBlendOp(desc.blendOp[i]);
        t.alphaOp = TranslateBlendOp(desc.blendOpAlpha[i]);
        const bool minMax = IsBlendOpMinMax(desc.blendOp[i]) || IsBlendOpMinMax(desc.blendOpAlpha[i]);
        t.opKind = uint16_t((minMax ? 1 : 0) | (IsBlendOpAdvanced(desc.blendOp[i]) ? 3 : 0));
        t.writeMask = uint8_t(desc.writeMask[i] & 0xF);
        // A default target is ONE, ZERO with ADD, which writes the source unchanged. One target
        // departing from that turns blending on for the whole state; a reduced write mask alone
        // does not.
        const BlendTargetGLES plain;
        if (!t.SameFactors(plain) || !t.SameOps(plain))
            out.blendEnabled = true;
        if (i > 0)
        {
            const BlendTargetGLES& first = out.target[0];
            // Comparing with target 0 is enough: if none differs from it, all are equal. The write
            // mask counts here, so masks 0xF and 0x7 with equal factors still separate the
            // targets.
            if (!t.SameFactors(first) || !t.SameOps(first) || t.writeMask != first.writeMask)
                out.separateTargets = true;
        }
    }
    out.alphaToCoverage = desc.alphaToMask;
    return out;
}

DepthStateGLES TranslateDepthState(const GfxDepthState& desc)
{
    DepthStateGLES out;
    out.desc = desc;
    out.func = TranslateCompareFunction(desc.depthFunc);
    return out;
}

// Front and back faces are translated independently; neither is derived from the other.
StencilStateGLES TranslateDepthStencilState(const GfxStencilState& desc)
{
    StencilStateGLES out;
    out.desc = desc;
    out.func = TranslateCompareFunction(desc.func);
    out.passOp = TranslateStencilOp(desc.passOp);
    out.failOp = TranslateStencilOp(desc.failOp);
    out.zFailOp = TranslateStencilOp(desc.zFailOp);
    out.backFunc = TranslateCompareFunction(desc.backFunc);
    out.backPassOp = TranslateStencilOp(desc.backPassOp);
    out.backFailOp = TranslateStencilOp(desc.backFailOp);
    out.backZFailOp = TranslateStencilOp(desc.backZFailOp);
    return out;
}
