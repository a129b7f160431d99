/*
 * Draws one frame's meshes, then the sea, then the shadows, into whichever framebuffer is bound.
 * Draw first drops GPU copies of freed meshes, then gets each item's copy through MeshFor, which
 * uploads it with Fill when new or changed, and keeps those whose world bounds meet the camera's
 * frustum. That visible list feeds both the mesh pass and DrawShadows, which also looks in it for
 * the surface under each body. The sea and shadows share one cube, _plane, of which only the top
 * face is drawn. The GL context must be current from constructor to destructor.
 */
#include "platform/frontend/desktop/SceneRenderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextureAsset.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

// Attribute locations 0, 1 and 2 are the ones Fill sets up. The world position is passed on
// because the haze depends on its distance from the camera.
constexpr const char* LIT_VERTEX_SHADER = R"(#version 330 core
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

// A sun from above and behind the usual camera, a sky-coloured ambient term, and haze towards
// the horizon so that the sea's far edge melts into the sky.
constexpr const char* LIT_FRAGMENT_SHADER = R"(#version 330 core
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uCamera;
uniform vec3 uSky;
uniform float uHazeDistance;
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    float diffuse = max(dot(normalize(vNormal), uToLight), 0.0);
    vec3 lit = base.rgb * (0.45 + 0.65 * diffuse);
    float haze = clamp(distance(vWorld, uCamera) / uHazeDistance, 0.0, 1.0);
    fragColor = vec4(mix(lit, uSky, haze * haze), base.a);
}
)";

constexpr const char* SHADOW_VERTEX_SHADER = R"(#version 330 core
uniform mat4 uViewProjection;
uniform mat4 uModel;
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// The uv centre (0.5, 0.5) gives radius 0 and the middle of an edge gives 1. Full strength holds
// up to radius 0.3, half is left at 0.65 and none from 1.0, so the square's corners stay clear and
// the shadow looks round.
constexpr const char* SHADOW_FRAGMENT_SHADER = R"(#version 330 core
uniform float uStrength;
in vec2 vUv;
out vec4 fragColor;
void main() {
    float radius = length(vUv * 2.0 - 1.0);
    fragColor = vec4(0.0, 0.0, 0.0, uStrength * (1.0 - smoothstep(0.3, 1.0, radius)));
}
)";

constexpr Color SKY{0.62f, 0.80f, 0.95f, 1};
constexpr Color SEA{0.16f, 0.45f, 0.70f, 1};
constexpr Color NO_CAMERA{0.1f, 0.1f, 0.12f, 1};
// Heights above the surface at which a shadow has faded out.
constexpr float SHADOW_FADE_HEIGHT = 8.0f;

// Gives the box's centre and half size: x from 1 to 5 becomes centre 3, extent 2. Starting from
// the first vertex, not from zero, keeps the origin out of the box of a mesh that lies away from
// it.
Bounds MeshBounds(const Mesh& mesh) {
    if (mesh.Vertices().empty()) {
        return {};
    }
    Vector3 low = mesh.Vertices().front();
    Vector3 high = low;
    for (Vector3 v : mesh.Vertices()) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    return {(low + high) * 0.5f, (high - low) * 0.5f};
}

// The standard cube's top face: the second face of its triangle list. Scaled flat, it is the
// sea and the shadows.
constexpr GLsizei TOP_FACE_FIRST_INDEX = 6;
constexpr GLsizei FACE_INDEX_COUNT = 6;

void SetMatrix(const ShaderProgram& program, const char* name, const Matrix4& matrix) {
    glUniformMatrix4fv(program.Uniform(name), 1, GL_FALSE, matrix.m.data());
}

}  // namespace

SceneRenderer::SceneRenderer(GpuTextureCache& textures)
    : _textures(textures),
      _litProgram(std::make_unique<ShaderProgram>(LIT_VERTEX_SHADER, LIT_FRAGMENT_SHADER)),
      _shadowProgram(
          std::make_unique<ShaderProgram>(SHADOW_VERTEX_SHADER, SHADOW_FRAGMENT_SHADER)) {
    Fill(_plane, Mesh::Cube());
}

SceneRenderer::~SceneRenderer() {
    for (auto& [key, mesh] : _meshes) {
        Release(mesh);
    }
    Release(_plane);
}

void SceneRenderer::Release(const GpuMesh& gpu) {
    glDeleteBuffers(1, &gpu.vertexBuffer);
    glDeleteBuffers(1, &gpu.indexBuffer);
    glDeleteVertexArrays(1, &gpu.vertexArray);
}

// Packs each vertex into 8 floats: position at 0, normal at 3, uv at 6, a stride of 32 bytes.
// Normals and uvs are read by vertex index, so the mesh needs one of each per vertex.
void SceneRenderer::Fill(GpuMesh& gpu, const Mesh& mesh) {
    std::vector<float> vertices;
    vertices.reserve(mesh.Vertices().size() * 8);
    for (size_t i = 0; i < mesh.Vertices().size(); ++i) {
        Vector3 p = mesh.Vertices()[i];
        Vector3 n = mesh.Normals()[i];
        Vector2 uv = mesh.Uv()[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    std::vector<GLuint> indexes(mesh.Triangles().begin(), mesh.Triangles().end());
    if (gpu.vertexArray == 0) {
        glGenVertexArrays(1, &gpu.vertexArray);
        glGenBuffers(1, &gpu.vertexBuffer);
        glGenBuffers(1, &gpu.indexBuffer);
    }
    // Bound first, because it records the index buffer and attribute pointers set below; drawing
    // then needs only this one binding.
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexes.size() * sizeof(GLuint)),
                 indexes.data(), GL_STATIC_DRAW);
    constexpr GLsizei STRIDE = 8 * sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, STRIDE, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, STRIDE,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, STRIDE,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        glEnableVertexAttribArray(attribute);
    }
    glBindVertexArray(0);
    gpu.revision = mesh.Revision();
    gpu.indexCount = static_cast<GLsizei>(indexes.size());
    gpu.bounds = MeshBounds(mesh);
}

// The reference stays good while other meshes are added, since unordered_map does not move its
// elements; Draw relies on this for the pointers in its visible list.
const SceneRenderer::GpuMesh& SceneRenderer::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& gpu = _meshes[mesh.get()];
    // A fresh entry, a mesh whose coordinates changed, or a new mesh at a freed one's address.
    if (gpu.vertexArray == 0 || gpu.revision != mesh->Revision() || gpu.mesh.lock() != mesh) {
        Fill(gpu, *mesh);
        gpu.mesh = mesh;
    }
    return gpu;
}

// Each name is loaded once and its result kept for the renderer's lifetime; a failed load is kept
// as null and gives the white texture, which leaves the plain tint.
GLuint SceneRenderer::TextureNamed(const std::string& name) {
    if (name.empty()) {
        return _textures.White();
    }
    auto found = _namedTextures.find(name);
    if (found == _namedTextures.end()) {
        std::shared_ptr<const Texture2D> texture;
        try {
            texture = Resources::Load<TextureAsset>(name).Texture();
        } catch (const std::exception& error) {
            // Remembered as missing, so it is reported once and drawn untextured.
            Log::Warning(fmt::format("texture '{}' is not available: {}", name, error.what()));
        }
        found = _namedTextures.emplace(name, std::move(texture)).first;
    }
    return found->second != nullptr ? _textures.Get(found->second) : _textures.White();
}

int SceneRenderer::Draw(const SceneContents& contents, Vector2 screenPixels) {
    // Done before the visible list is built, as its entries point into this map. The weak pointer
    // lets a mesh be freed while its GPU copy is still here.
    std::erase_if(_meshes, [](auto& item) {
        if (!item.second.mesh.expired()) {
            return false;
        }
        Release(item.second);
        return true;
    });
    glViewport(0, 0, static_cast<GLsizei>(screenPixels.x), static_cast<GLsizei>(screenPixels.y));
    Color clear = contents.camera != nullptr ? SKY : NO_CAMERA;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A zero height would make the aspect ratio divide by zero. The picture has still been cleared
    // by now.
    if (contents.camera == nullptr || screenPixels.x <= 0 || screenPixels.y <= 0) {
        return 0;
    }
    const Camera& camera = *contents.camera;
    const Transform& eye = camera.GetTransform();
    float aspect = screenPixels.x / screenPixels.y;
    _viewProjection = Matrix4::Perspective(camera.VerticalFieldOfView(aspect), aspect,
                                           camera.nearClipPlane, camera.farClipPlane) *
                      Matrix4::View(eye.Position(), eye.Rotation());
    Frustum frustum(_viewProjection);

    std::vector<Visible> visible;
    for (const MeshItem& item : contents.meshes) {
        // The frustum test needs the mesh's bounds, so even a mesh out of view is uploaded the
        // first time it is met.
        const GpuMesh& mesh = MeshFor(item.mesh);
        Bounds bounds = Bounds::Transformed(mesh.bounds, item.placement);
        if (frustum.Intersects(bounds)) {
            visible.push_back({&item, &mesh, bounds});
        }
    }

    _litProgram->Use();
    SetMatrix(*_litProgram, "uViewProjection", _viewProjection);
    Vector3 toLight = Vector3{0.35f, 1.0f, -0.55f}.Normalized();
    glUniform3f(_litProgram->Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
    Vector3 eyePosition = eye.Position();
    glUniform3f(_litProgram->Uniform("uCamera"), eyePosition.x, eyePosition.y, eyePosition.z);
    glUniform3f(_litProgram->Uniform("uSky"), SKY.r, SKY.g, SKY.b);
    // Haze is complete at the far plane, and being squared it is only a quarter at half that
    // distance.
    glUniform1f(_litProgram->Uniform("uHazeDistance"), camera.farClipPlane);
    glUniform1i(_litProgram->Uniform("uTexture"), 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Triangles are wound clockwise seen from outside.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (const Visible& entry : visible) {
        const MeshRenderer& renderer = *entry.item->renderer;
        DrawMesh(*entry.mesh, entry.item->placement, renderer.color,
                 TextureNamed(renderer.texture));
    }
    // Uses the lit program and uniforms set above, so it must come before DrawShadows, which
    // switches programs and blends over the finished surfaces.
    DrawSea(eyePosition, camera.farClipPlane);
    DrawShadows(visible);
    glBindVertexArray(0);
    return static_cast<int>(visible.size());
}

void SceneRenderer::DrawMesh(const GpuMesh& mesh, const Matrix4& placement, Color color,
                             GLuint texture) {
    SetMatrix(*_litProgram, "uModel", placement);
    std::array<float, 9> normalMatrix = placement.NormalMatrix();
    glUniformMatrix3fv(_litProgram->Uniform("uNormalMatrix"), 1, GL_FALSE, normalMatrix.data());
    glUniform4f(_litProgram->Uniform("uColor"), color.r, color.g, color.b, color.a);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

void SceneRenderer::DrawSea(Vector3 cameraPosition, float farClip) {
    // A square twice the view distance wide, kept under the camera so it never ends in view.
    float side = 2 * farClip;
    // The slab is 0.001 thick and its centre half of that lower, so its top face lies at
    // SEA_LEVEL. With a far plane at 100 it is 200 wide and reaches 100 each way.
    Matrix4 placement =
        Matrix4::Placement({cameraPosition.x, SEA_LEVEL - 0.5f * 0.001f, cameraPosition.z},
                           Quaternion::Identity(), {side, 0.001f, side});
    SetMatrix(*_litProgram, "uModel", placement);
    std::array<float, 9> normalMatrix = placement.NormalMatrix();
    glUniformMatrix3fv(_litProgram->Uniform("uNormalMatrix"), 1, GL_FALSE, normalMatrix.data());
    glUniform4f(_litProgram->Uniform("uColor"), SEA.r, SEA.g, SEA.b, SEA.a);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textures.White());
    glBindVertexArray(_plane.vertexArray);
    glDrawElements(GL_TRIANGLES, FACE_INDEX_COUNT, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(TOP_FACE_FIRST_INDEX * sizeof(GLuint)));
}

void SceneRenderer::DrawShadows(const std::vector<Visible>& visible) {
    _shadowProgram->Use();
    SetMatrix(*_shadowProgram, "uViewProjection", _viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Shadows still test depth, so nearer objects hide them, but do not write it, so overlapping
    // shadows do not cut each other out.
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the shadow slightly towards the viewer in depth; it lies level with the surface's top
    // and would flicker against it otherwise.
    glPolygonOffset(-1, -1);
    glBindVertexArray(_plane.vertexArray);
    for (const Visible& body : visible) {
        if (!body.item->dynamic) {
            continue;
        }
        const Bounds& b = body.bounds;
        float bottom = b.center.y - b.extents.y;
        // The highest surface below the body's centre among what is in view (a shadow on
        // something out of view would not be seen either), otherwise the sea.
        float surface = SEA_LEVEL;
        for (const Visible& other : visible) {
            const Bounds& o = other.bounds;
            float top = o.center.y + o.extents.y;
            // The 0.05 of slack keeps a surface that the body has sunk into a little: with its
            // bottom at 0.96, a top at 1.0 still counts. Surfaces are judged by their world boxes,
            // not their true shape.
            bool below = std::abs(b.center.x - o.center.x) <= o.extents.x &&
                         std::abs(b.center.z - o.center.z) <= o.extents.z && top <= bottom + 0.05f;
            if (&other != &body && below) {
                surface = std::max(surface, top);
            }
        }
        // The slack above can put the surface over the bottom, hence the clamp.
        float height = std::max(bottom - surface, 0.0f);
        // This gives 0.55 on contact, 0.275 at height 4 and nothing from 8 up.
        float strength = 0.55f * std::max(0.0f, 1 - height / SHADOW_FADE_HEIGHT);
        // This is the full width of the square. A body 1 wide (extent 0.5) gets 1.1 on contact and
        // 1.76 at height 4, so the shadow spreads as it fades.
        float radius = 2.2f * std::max(b.extents.x, b.extents.z) * (1 + 0.15f * height);
        // The top face sits half a unit above the cube's centre.
        Matrix4 placement = Matrix4::Placement({b.center.x, surface - 0.5f * 0.001f, b.center.z},
                                               Quaternion::Identity(), {radius, 0.001f, radius});
        SetMatrix(*_shadowProgram, "uModel", placement);
        glUniform1f(_shadowProgram->Uniform("uStrength"), strength);
        glDrawElements(GL_TRIANGLES, FACE_INDEX_COUNT, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(TOP_FACE_FIRST_INDEX * sizeof(GLuint)));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // glClear obeys the depth mask, so the next frame's depth clear depends on this.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace frogjump::platform
