#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/render/Mesh.h"

namespace frogjump::platform {

// Holds the mesh an object is drawn with. Objects (and copies of objects) share one mesh until
// one of them asks for its own with MeshForModification.
class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> sharedMesh;

    static constexpr auto Settings() { return std::tuple{&MeshFilter::sharedMesh}; }

    // This object's own mesh, copied from the shared one on first use so that changes to it
    // leave other objects alone; it then becomes the shared mesh of this object. None without a
    // mesh.
    Mesh* MeshForModification();

  private:
    std::shared_ptr<Mesh> _ownMesh;
};

}  // namespace frogjump::platform
