#pragma once

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/frontend/desktop/Frustum.h"
#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/SceneContents.h"
#include "platform/frontend/desktop/ShaderProgram.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"

namespace frogjump::platform {

// Draws the 3D part of a frame through the scene's camera: lit, tinted and textured meshes, a
// sea reaching to the horizon, and a soft round shadow under every body that physics moves, on
// the surface below it. Objects outside the camera's view are skipped before any drawing work,
// so a long course costs what is on screen.
class SceneRenderer {
  public:
    static constexpr float SEA_LEVEL = -2.0f;

    explicit SceneRenderer(GpuTextureCache& textures);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the window and draws the scene; returns how many meshes passed the view test.
    int Draw(const SceneContents& contents, Vector2 screenPixels);

  private:
    struct GpuMesh {
        std::weak_ptr<Mesh> mesh;
        std::uint64_t revision = 0;
        GLuint vertexArray = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLsizei indexCount = 0;
        Bounds bounds;
    };
    struct Visible {
        const MeshItem* item;
        const GpuMesh* mesh;
        Bounds bounds;
    };

    const GpuMesh& MeshFor(const std::shared_ptr<Mesh>& mesh);
    static void Fill(GpuMesh& gpu, const Mesh& mesh);
    static void Release(const GpuMesh& gpu);
    GLuint TextureNamed(const std::string& name);
    void DrawMesh(const GpuMesh& mesh, const Matrix4& placement, Color color, GLuint texture);
    void DrawSea(Vector3 cameraPosition, float farClip);
    void DrawShadows(const std::vector<Visible>& visible);

    GpuTextureCache& _textures;
    std::unique_ptr<ShaderProgram> _litProgram;
    std::unique_ptr<ShaderProgram> _shadowProgram;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    GpuMesh _plane;
    std::map<std::string, std::shared_ptr<const Texture2D>> _namedTextures;
    Matrix4 _viewProjection;
};

}  // namespace frogjump::platform
