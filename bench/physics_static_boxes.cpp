// A step must cost the same however long the course of static boxes has grown, and a static box
// must stay small. Reports the step time with 1 to 10,000 static boxes (the frog hops on the first)
// and the heap bytes each box takes (object, Transform, BoxCollider, Bullet object, shape and
// broadphase entry).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform {
namespace {

void AddStaticBoxes(int count) {
    for (int i = 0; i < count; ++i) {
        GameObject& stage = GameObject::Create("stage");
        stage.GetTransform().SetPosition({3.0f * (i % 100), 0, 3.0f * (i / 100)});
        stage.AddComponent<BoxCollider>().SetSize({2, 1, 2});
    }
}

void BM_StepWithStaticBoxes(benchmark::State& state) {
    Runtime runtime;
    int count = static_cast<int>(state.range(0));
    size_t before = mallinfo2().uordblks;
    AddStaticBoxes(count);
    runtime.GetPhysics().Step(Runtime::FIXED_STEP_SECONDS);  // applies the placements
    size_t after = mallinfo2().uordblks;

    GameObject& frog = GameObject::Create("frog");
    frog.GetTransform().SetPosition({0, 3, 0});
    frog.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
    auto& body = frog.AddComponent<Rigidbody>();
    for (auto _ : state) {
        // Keep the frog awake and hopping so that every step has real work.
        if (std::abs(body.Velocity().y) < 0.01f) {
            body.AddForce({0, 3, 0}, ForceMode::Impulse);
        }
        runtime.GetPhysics().Step(Runtime::FIXED_STEP_SECONDS);
    }
    state.counters["bytes_per_static_box"] =
        static_cast<double>(after - before) / static_cast<double>(count);
}
BENCHMARK(BM_StepWithStaticBoxes)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace frogjump::platform
