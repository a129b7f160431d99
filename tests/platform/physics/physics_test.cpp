/*
 * Runs small scenes through whole frames and checks both motion and contact reports. Objects
 * carrying a journal write each callback as text, so a test can compare the full sequence of
 * events, often from both sides of one contact. The helpers build unit boxes with a body and
 * larger static ones without.
 */
#include <gmock/gmock.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;

// Writes every contact and trigger callback as "<event> <other object>".
class ContactJournal : public Component {
  public:
    std::vector<std::string> events;

  protected:
    void OnCollisionEnter(const Collision& c) override { Write("enter", *c.gameObject); }
    void OnCollisionExit(const Collision& c) override { Write("exit", *c.gameObject); }
    void OnTriggerEnter(Collider& other) override { Write("trigger enter", other.GetGameObject()); }
    void OnTriggerStay(Collider& other) override { Write("trigger stay", other.GetGameObject()); }
    void OnTriggerExit(Collider& other) override { Write("trigger exit", other.GetGameObject()); }

  private:
    void Write(const char* event, GameObject& other) {
        events.push_back(std::string(event) + " " + other.Name());
    }
};

class Physics : public RuntimeFixture {
  protected:
    // With the default size the top lies 0.5 above the position, so a unit box resting on a floor
    // at y = 0 has its centre at y = 1.
    GameObject& StaticBox(const char* name, Vector3 position, Vector3 size = {2, 1, 2}) {
        GameObject& box = GameObject::Create(name);
        box.GetTransform().SetPosition(position);
        box.AddComponent<BoxCollider>().size = size;
        return box;
    }
    Rigidbody& Body(const char* name, Vector3 position, float mass = 2) {
        GameObject& object = GameObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.AddComponent<BoxCollider>();
        auto& body = object.AddComponent<Rigidbody>();
        body.SetMass(mass);
        return body;
    }
};

TEST_F(Physics, ImpulseChangesVelocityByImpulseOverMassAndGravityPullsDown) {
    EXPECT_EQ(runtime.GetPhysics().Gravity(), (Vector3{0, -9.81f, 0}));
    Rigidbody& body = Body("frog", {0, 10, 0}, 2);
    // A frame of zero length passes no simulated time, so gravity has not acted when the impulse
    // arrives and the expected speeds are purely 3 / 2 and 4.5 / 2.
    driver.Step(0.0f);
    body.AddForce({3, 4.5f, 0}, ForceMode::Impulse);
    EXPECT_NEAR(body.Velocity().x, 1.5f, 1e-4f);
    EXPECT_NEAR(body.Velocity().y, 2.25f, 1e-4f);

    driver.StepFrames(50, 0.02f);  // one simulated second: 50 fixed steps
    EXPECT_NEAR(body.Velocity().y, 2.25f - 9.81f, 0.05f);
    EXPECT_NEAR(body.GetTransform().Position().x, 1.5f, 0.01f);
}

TEST_F(Physics, DroppedBoxTouchesOnceOnBothObjectsAndEndsWhenLiftedAway) {
    auto& floorJournal = StaticBox("floor", {0, 0, 0}).AddComponent<ContactJournal>();
    Rigidbody& body = Body("frog", {0, 1.2f, 0});
    auto& frogJournal = body.GetGameObject().AddComponent<ContactJournal>();
    driver.StepFrames(60);
    // An exact match over 60 frames: resting on the floor must not report further enters.
    EXPECT_THAT(frogJournal.events, ElementsAre("enter floor"));
    EXPECT_THAT(floorJournal.events, ElementsAre("enter frog"));
    EXPECT_NEAR(body.GetTransform().Position().y, 1.0f, 0.02f) << "rests on the floor";

    body.GetTransform().SetPosition({0, 5, 0});
    // Clears any speed left from the contact, so the body only begins a short fall from y = 5 and
    // stays clear of the floor while the exit is awaited.
    body.SetVelocity({0, 0, 0});
    driver.StepFrames(5);
    EXPECT_THAT(frogJournal.events, ElementsAre("enter floor", "exit floor"));
    EXPECT_THAT(floorJournal.events, ElementsAre("enter frog", "exit frog"));
}

TEST_F(Physics, TriggerVolumeReportsEnterStayAndExit) {
    GameObject& volume = StaticBox("ground", {0, 0, 0}, {4, 1, 4});
    volume.GetComponent<BoxCollider>()->isTrigger = true;
    volume.GetComponent<BoxCollider>()->Refresh();
    Rigidbody& body = Body("frog", {0, 2, 0});
    auto& journal = body.GetGameObject().AddComponent<ContactJournal>();
    // 1.2 s is enough to pass right through. The body's bottom reaches the volume's top after
    // falling 1 m, at about 0.45 s, and its top leaves the underside after 3 m, at about 0.78 s,
    // which leaves some 16 steps inside for the stay events.
    driver.StepFrames(60, 0.02f);
    ASSERT_FALSE(journal.events.empty());
    EXPECT_EQ(journal.events.front(), "trigger enter ground");
    EXPECT_EQ(journal.events.back(), "trigger exit ground") << "it falls through";
    EXPECT_GT(std::count(journal.events.begin(), journal.events.end(), "trigger stay ground"), 1);
}

TEST_F(Physics, ContactEndsWhenABodyIsDisabledOrDestroyedWhileTouching) {
    auto& floorJournal = StaticBox("floor", {0, 0, 0}).AddComponent<ContactJournal>();
    Rigidbody& body = Body("frog", {0, 1.0f, 0});
    driver.StepFrames(10);
    body.SetEnabled(false);
    // No frame is stepped in between: disabling the body has to report the exit at once.
    EXPECT_THAT(floorJournal.events, ElementsAre("enter frog", "exit frog"));
    body.SetEnabled(true);
    driver.StepFrames(10);
    Destroy(body.GetGameObject());
    // Unlike disabling, the destruction is given a frame before its exit is checked.
    driver.Step();
    EXPECT_THAT(floorJournal.events,
                ElementsAre("enter frog", "exit frog", "enter frog", "exit frog"));
}

TEST_F(Physics, StaticColliderMovedAfterCreationCollidesAtItsNewPlace) {
    GameObject& stage = StaticBox("stage", {0, 0, 0});
    // Lets a frame pass with the stage at its first position, so the move below is one of an
    // existing collider and not part of its setup.
    driver.Step();
    stage.GetTransform().SetPosition({10, 0, 0});
    Rigidbody& body = Body("frog", {10, 1.5f, 0});
    driver.StepFrames(60);
    // Had the collider stayed at x = 0, nothing would be under the body and it would go on
    // falling.
    EXPECT_NEAR(body.GetTransform().Position().y, 1.0f, 0.02f);
}

TEST_F(Physics, FrozenRotationKeepsTheBodyUprightOnAnEdge) {
    for (RigidbodyConstraints constraints :
         {RigidbodyConstraints::FreezeRotation, RigidbodyConstraints::None}) {
        GameObject& ledge = StaticBox("ledge", {0, 0, 20});
        Rigidbody& body = Body("frog", {0.9f, 1.6f, 20});
        body.SetConstraints(constraints);
        driver.StepFrames(60);
        // w is the cosine of half the turn: 1 means upright, and 0.99 stands for a tilt of about
        // 16 degrees.
        float tilt = body.GetTransform().Rotation().w;
        if (constraints == RigidbodyConstraints::FreezeRotation) {
            EXPECT_NEAR(tilt, 1.0f, 1e-4f) << "no turn at all";
        } else {
            EXPECT_LT(tilt, 0.99f) << "it tips over the edge";
        }
        Destroy(ledge);
        Destroy(body.GetGameObject());
        // The next pass builds its ledge and body in the same place, so the old pair has to be
        // gone by then.
        driver.Step();
    }
}

}  // namespace
}  // namespace frogjump::platform::testing
