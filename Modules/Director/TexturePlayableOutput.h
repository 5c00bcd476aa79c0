#pragma once
// TexturePlayableOutput: the output kind that sends a graph's result to a render texture. The
// graphics module gives it no behaviour yet: it keeps its target, which the director binds.
//
// Threads: main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class RenderTexture;

class TexturePlayableOutput : public PlayableOutput
{
public:
    using PlayableOutput::PlayableOutput;

    ScriptingClassPtr GetScriptClass() const override;
    PlayableOutputKind GetOutputKind() const override { return PlayableOutputKind::kTexture; }

    RenderTexture* GetTarget() const;
    void SetTarget(RenderTexture* target);

private:
    int32_t m_Target = 0;
};

// A texture output in the graph, named by the CRC-32 of name; null when memory runs out.
TexturePlayableOutput* CreateTextureOutput(PlayableGraph& graph, const char* name);
