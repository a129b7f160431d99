// Frame cost of the runtime as the course grows the way the game grows it: stages are placed one
// at a time, each a few units ahead of the last along +x or +z; the frog hops onto the newest, a
// large trigger follows it (as the game's ground does), 100 components do per-frame work, and a new
// stage is added every 110 frames while the frames are measured. Reports CPU time per frame with
// N stages on the course and the heap bytes each stage costs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace frogjump::platform;

// About how long the game takes from one landing to the next, when it adds the next stage.
constexpr int FRAMES_PER_STAGE = 110;
constexpr int MEASURED_STAGES = 100;

class Spinner : public Component {
  protected:
    void Update() override { GetTransform().Rotate({0, 0.5f, 0}); }
};

// Keeps its object under the target's position, like the game's ground under the frog.
class Follower : public Component {
  public:
    Transform* target = nullptr;

  protected:
    void Update() override {
        Vector3 position = target->Position();
        GetTransform().SetPosition({position.x, -10.5f, position.z});
    }
};

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

class Course {
  public:
    Course() {
        GameObject& frog = GameObject::Create("Frog");
        frog.AddComponent<BoxCollider>().SetSize({0.4f, 0.4f, 0.4f});
        frog.AddComponent<Rigidbody>();
        _frog = &frog.GetTransform();
        GameObject& ground = GameObject::Create("Ground");
        auto& volume = ground.AddComponent<BoxCollider>();
        volume.SetSize({60, 20, 60});
        volume.SetTrigger(true);
        ground.AddComponent<Follower>().target = _frog;
        for (int i = 0; i < 100; ++i) {
            GameObject::Create("Spinner").AddComponent<Spinner>();
        }
        AddStage();
    }

    // A stage ahead of the last one; the frog lands on it.
    void AddStage() {
        bool alongX = std::uniform_int_distribution(0, 1)(_random) == 1;
        float distance = std::uniform_real_distribution(2.0f, 4.0f)(_random);
        (alongX ? _end.x : _end.z) += distance;
        GameObject& stage = GameObject::Create("Stage");
        stage.GetTransform().SetPosition(_end);
        stage.GetTransform().SetLocalScale({1.5f, 1, 1.5f});
        stage.AddComponent<BoxCollider>();
        _frog->SetPosition(_end + Vector3{0, 0.8f, 0});
    }

  private:
    std::mt19937 _random{7};
    Vector3 _end{0, 0, 0};
    Transform* _frog = nullptr;
};

void GrowingCourse(benchmark::State& state) {
    Runtime runtime;
    HeadlessDriver driver(runtime);
    Course course;
    driver.Step();
    const auto stages = static_cast<int>(state.range(0));
    size_t before = HeapInUse();
    for (int i = 1; i < stages; ++i) {
        course.AddStage();
        driver.Step();
    }
    double bytesPerStage = static_cast<double>(HeapInUse() - before) / stages;
    driver.StepFrames(FRAMES_PER_STAGE);

    int frame = 0;
    for (auto _ : state) {
        driver.Step();
        if (++frame % FRAMES_PER_STAGE == 0) {
            course.AddStage();
        }
    }
    state.counters["bytes_per_stage"] = bytesPerStage;
}

BENCHMARK(GrowingCourse)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(FRAMES_PER_STAGE* MEASURED_STAGES)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
