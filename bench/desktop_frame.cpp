// Frame cost of the desktop front end with a course of N boxes, drawn by whatever OpenGL the
// display offers (Mesa's software renderer under Xvfb: run it through
// tests/platform/desktop/with-xvfb). A camera watches the first ten boxes; the rest run on
// along the course out of view, so culling should keep the cost flat. "AllInView" puts every
// box in front of the camera, to show what the culling saves. Reports frames per second (the
// items-per-second rate) and the process CPU time per frame, software rendering included.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace frogjump::platform;

void AddBox(const std::shared_ptr<Mesh>& mesh, Vector3 position, bool body) {
    GameObject& box = GameObject::Create("Stage");
    box.GetTransform().SetPosition(position);
    box.AddComponent<MeshFilter>().sharedMesh = mesh;
    box.AddComponent<MeshRenderer>().color = {0.8f, 0.6f, 0.3f, 1};
    box.AddComponent<BoxCollider>();
    if (body) {
        box.AddComponent<Rigidbody>();
    }
}

void Frames(benchmark::State& state, bool allInView) {
    Runtime runtime;
    DesktopFrontend frontend;
    WindowOptions options;
    options.vsync = false;
    frontend.Open(options);
    GameObject& camera = GameObject::Create("Camera");
    camera.GetTransform().SetPosition({0, 8, -14});
    camera.GetTransform().SetRotation(Quaternion::Euler(30, 0, 0));
    camera.AddComponent<Camera>().farClipPlane = 60;
    auto mesh = std::make_shared<Mesh>(Mesh::Cube());
    const int boxes = static_cast<int>(state.range(0));
    for (int i = 0; i < boxes; ++i) {
        // Ten in a row before the camera, then the course goes on out of view (or, for
        // AllInView, a grid that fits the view).
        Vector3 position = allInView ? Vector3{-6.0f + 0.4f * static_cast<float>(i % 32), 0,
                                               -2.0f + 0.4f * static_cast<float>(i / 32)}
                           : i < 10  ? Vector3{-4.5f + static_cast<float>(i), 0, 0}
                                     : Vector3{3.0f * static_cast<float>(i), 0, 200};
        AddBox(mesh, position, false);
    }
    AddBox(mesh, {0, 3, 0}, true);  // something falling, with its shadow
    frontend.RunFrame(runtime, 1.0f / 60);
    for (auto _ : state) {
        frontend.RunFrame(runtime, 1.0f / 60);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["meshes_drawn"] = frontend.LastDrawnMeshes();
}

void CourseMostlyOutOfView(benchmark::State& state) {
    Frames(state, false);
}
void AllInView(benchmark::State& state) {
    Frames(state, true);
}

BENCHMARK(CourseMostlyOutOfView)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(AllInView)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
