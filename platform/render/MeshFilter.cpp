#include "platform/render/MeshFilter.h"

namespace frogjump::platform {

Mesh* MeshFilter::MeshForModification() {
    if (sharedMesh == nullptr) {
        return nullptr;
    }
    // Comparing with the shared mesh (rather than keeping a flag) also catches a mesh assigned
    // after the copy was made.
    if (_ownMesh != sharedMesh) {
        _ownMesh = std::make_shared<Mesh>(*sharedMesh);
        sharedMesh = _ownMesh;
    }
    return _ownMesh.get();
}

}  // namespace frogjump::platform
