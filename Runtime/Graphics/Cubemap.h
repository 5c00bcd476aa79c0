#pragma once
// Cubemap: a Texture2D whose data holds six square faces, face after face, each with its mip chain.
// It keeps the faces it was made from (m_SourceTextures). Stored form: the Texture2D layout (with
// "m_ImageCount" 6 and square faces; the reader refuses anything else) followed by
// "m_SourceTextures", a vector of PPtr<Texture2D>.
//
// Threads: as Texture2D.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kCubemapClassID = 89;
inline constexpr int kCubemapFaceCount = 6;

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_TRANSFER(Cubemap)
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);

    int GetSliceCount() const override { return kCubemapFaceCount; }
    int GetDimension() const override { return kTexDimCube; }
    // Square faces; sides that are not powers of two need the device's support (full with mips).
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount,
                     void* nativeTexture = nullptr, int nativeHint = 0) override;
    void UploadTexture(int mipLimit) override;
    void RebuildMipMaps() override;
    void FillUploadRequest(TextureUploadRequest& request) const override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

protected:
    int GetRequiredImageCount() const override { return kCubemapFaceCount; }
    bool RequiresSquareImages() const override { return true; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
