#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"
#include "platform/render/Mesh.h"

namespace frogjump::gameplay {

// Re-maps the texture coordinates of a standard cube once, when it starts, so that one atlas
// shows a picture on the top and two sides and plain grid cells on the other faces. The object
// gets its own copy of the mesh; others sharing the mesh keep theirs.
class CustomUVS : public platform::Component {
  public:
    enum class CubeFaceType { Top = 0, Bottom = 1, Left = 2, Right = 3, Front = 4, Back = 5 };

  protected:
    void Start() override;

  private:
    void UpdateMeshUVS();
    static void SetFaceTexture(CubeFaceType faceType, std::vector<platform::Vector2>& UVs);

    platform::Mesh* m_mesh = nullptr;
};

}  // namespace frogjump::gameplay
