#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/frontend/desktop/Matrix4.h"

namespace frogjump::platform {

class Camera;
class Canvas;
class Mesh;
class MeshRenderer;
class Runtime;

// One mesh to draw, with its object's world placement.
struct MeshItem {
    const MeshRenderer* renderer;
    std::shared_ptr<Mesh> mesh;
    Matrix4 placement;
    // Moved by physics: gets a shadow on what lies below it.
    bool dynamic;
};

// What a frame shows, gathered in one walk over the loaded scenes (the active one, then the
// objects that survive loads), skipping inactive objects and disabled components.
struct SceneContents {
    const Camera* camera = nullptr;
    std::vector<MeshItem> meshes;
    // In drawing order (by sorting order, then as collected): later canvases lie on top.
    std::vector<Canvas*> canvases;

    static SceneContents Collect(Runtime& runtime);
    // What the 3D view shows, as exact bit patterns: two frames with equal signatures draw the
    // same picture.
    std::vector<std::uint32_t> Signature() const;
};

}  // namespace frogjump::platform
