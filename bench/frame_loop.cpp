// Frame cost of the runtime as the course grows: one falling-and-resting body, 100 components
// with per-frame work, and N static boxes that never move. Reports CPU time per frame and the
// heap bytes each static box costs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace frogjump::platform;

class Spinner : public Component {
  protected:
    void Update() override { GetTransform().Rotate({0, 0.5f, 0}); }
};

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void AddStaticBox(int index) {
    GameObject& box = GameObject::Create("Stage");
    // Spread along the course, far from the body so they are never touched.
    box.GetTransform().SetPosition({10.0f + 3.0f * static_cast<float>(index % 100), 0.0f,
                                    3.0f * static_cast<float>(index / 100)});
    box.AddComponent<BoxCollider>().SetSize({1.5f, 1.0f, 1.5f});
}

void BuildMovingParts() {
    GameObject& floor = GameObject::Create("Floor");
    floor.AddComponent<BoxCollider>().SetSize({4, 1, 4});
    GameObject& body = GameObject::Create("Body");
    body.GetTransform().SetPosition({0, 2, 0});
    body.AddComponent<BoxCollider>();
    body.AddComponent<Rigidbody>();
    for (int i = 0; i < 100; ++i) {
        GameObject::Create("Spinner").AddComponent<Spinner>();
    }
}

void FrameLoop(benchmark::State& state) {
    Runtime runtime;
    HeadlessDriver driver(runtime);
    const int staticBoxes = static_cast<int>(state.range(0));
    BuildMovingParts();
    driver.StepFrames(2);
    size_t before = HeapInUse();
    for (int i = 0; i < staticBoxes; ++i) {
        AddStaticBox(i);
    }
    driver.StepFrames(120);  // everything started, the body at rest
    double bytesPerBox = static_cast<double>(HeapInUse() - before) / staticBoxes;

    for (auto _ : state) {
        driver.Step();
    }
    state.counters["bytes_per_static_box"] = bytesPerBox;
}

BENCHMARK(FrameLoop)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
