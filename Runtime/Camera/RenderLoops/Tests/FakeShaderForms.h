#pragma once
// Hand-made shader forms for the render-loop tests: Add makes a form of one sub-shader with passes
// of the given types (named "p0", "p1", ...) and answers the shader the loops see, FakeShader(n) for
// the n-th form (n from 1); Lookup is the loops' shader lookup over them (user data: the set).
// The set owns the forms, sub-shaders and passes; the forms do not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"

inline const Shader* FakeShader(uintptr_t value)
{
    return reinterpret_cast<const Shader*>(value);
}

struct FakeShaderForms
{
    const Shader* Add(const std::vector<ShaderPassType>& types)
    {
        auto form = std::make_unique<ShaderScript::IntShader>();
        auto* subShader = new ShaderScript::SubShader();
        for (size_t i = 0; i < types.size(); ++i)
        {
            auto* pass = new ShaderScript::Pass();
            pass->passType = types[i];
            pass->name = ("p" + std::to_string(i)).c_str();
            subShader->passes.push_back(pass);
            passes.emplace_back(pass);
        }
        form->subShaders.push_back(subShader);
        subShaders.emplace_back(subShader);
        forms.push_back(std::move(form));
        return FakeShader(forms.size());
    }
    // The form and sub-shader of the last shader added.
    ShaderScript::IntShader& LastForm() { return *forms.back(); }
    ShaderScript::SubShader& LastSubShader() { return *subShaders.back(); }

    static ForwardShaderView Lookup(void* user, const Shader* shader)
    {
        const FakeShaderForms& self = *static_cast<const FakeShaderForms*>(user);
        const size_t index = reinterpret_cast<uintptr_t>(shader) - 1;
        ForwardShaderView view;
        if (index < self.forms.size())
        {
            view.form = self.forms[index].get();
            view.instanceID = int32_t(index + 1);
        }
        return view;
    }
    void Clear()
    {
        forms.clear();
        subShaders.clear();
        passes.clear();
    }

    std::vector<std::unique_ptr<ShaderScript::IntShader>> forms;
    std::vector<std::unique_ptr<ShaderScript::SubShader>> subShaders;
    std::vector<std::unique_ptr<ShaderScript::Pass>> passes;
};
