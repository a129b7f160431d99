/*
 * Rewrites the texture coordinates of the object's cube at start. Start fetches a modifiable mesh
 * and checks that it looks like the built-in cube; UpdateMeshUVS then has SetFaceTexture fill in
 * one face after another and stores the result.
 */
#include "gameplay/CustomUVS.h"

#include <fmt/format.h>

#include "platform/engine/GameObject.h"
#include "platform/render/MeshFilter.h"
#include "platform/services/Log.h"

namespace frogjump::gameplay {

using namespace platform;

void CustomUVS::Start() {
    auto* filter = GetComponent<MeshFilter>();
    if (filter == nullptr) {
        Log::Error("Script needs MeshFilter component");
        return;
    }
    m_mesh = filter->MeshForModification();
    // The size is checked first because SetFaceTexture writes to fixed indexes up to 23 without
    // checking them.
    if (m_mesh != nullptr && m_mesh->Uv().size() == Mesh::CUBE_VERTEX_COUNT) {
        UpdateMeshUVS();
        return;
    }
    if (m_mesh != nullptr) {
        Log::Info(fmt::format("{}", m_mesh->Uv().size()));
    }
    Log::Error("Script needs to be attached to built-in cube");
}

void CustomUVS::UpdateMeshUVS() {
    // The faces are changed in a local copy, and the mesh gets the finished set in one call.
    std::vector<Vector2> uvs = m_mesh->Uv();
    SetFaceTexture(CubeFaceType::Front, uvs);
    SetFaceTexture(CubeFaceType::Top, uvs);
    SetFaceTexture(CubeFaceType::Back, uvs);
    SetFaceTexture(CubeFaceType::Bottom, uvs);
    SetFaceTexture(CubeFaceType::Left, uvs);
    SetFaceTexture(CubeFaceType::Right, uvs);
    m_mesh->SetUv(std::move(uvs));
}

// The picture sits in the atlas's lower two thirds (front, right and top); the grid cells of
// the other faces are thirds of the atlas. The small differences between neighbouring values
// are those of the atlas as drawn.
void CustomUVS::SetFaceTexture(CubeFaceType faceType, std::vector<Vector2>& UVs) {
    // The indexes follow the vertex order of the built-in cube, in which Top and Back interleave:
    // 4, 5, 8, 9 and 6, 7, 10, 11. Together the six cases write each index from 0 to 23 once.
    switch (faceType) {
        case CubeFaceType::Front:
            UVs[0] = {0.14296351f, 0.037990198f};
            UVs[1] = {0.7788533f, 0.037990198f};
            UVs[2] = {0.14370811f, 0.5612745f};
            UVs[3] = {0.77959794f, 0.5606618f};
            break;
        case CubeFaceType::Top:
            UVs[4] = {0.25763217f, 0.9117647f};
            UVs[5] = {0.89352196f, 0.9117647f};
            // These two vertices sit at the height where Front's upper edge ends, about 0.561, so
            // the picture carries on from the front over the edge to the top.
            UVs[8] = {0.14370811f, 0.5612745f};
            UVs[9] = {0.7788533f, 0.5612745f};
            break;
        case CubeFaceType::Back:
            UVs[6] = {1, 0};
            UVs[7] = {0.667f, 0};
            UVs[10] = {1, 0.333f};
            UVs[11] = {0.667f, 0.333f};
            break;
        case CubeFaceType::Bottom:
            UVs[12] = {0, 0.334f};
            UVs[13] = {0, 0.666f};
            UVs[14] = {0.333f, 0.666f};
            UVs[15] = {0.333f, 0.334f};
            break;
        case CubeFaceType::Right:
            UVs[16] = {0.14296351f, 0.037990198f};
            UVs[17] = {0.14296351f, 0.5606618f};
            UVs[18] = {0.77959794f, 0.5606618f};
            UVs[19] = {0.7788533f, 0.037990198f};
            break;
        case CubeFaceType::Left:
            UVs[20] = {0.334f, 0.334f};
            UVs[21] = {0.334f, 0.666f};
            UVs[22] = {0.666f, 0.666f};
            UVs[23] = {0.666f, 0.334f};
            break;
    }
}

}  // namespace frogjump::gameplay
