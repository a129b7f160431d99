/*
 * Checks that a GameObject created under a live Runtime keeps its name.
 */
#include <gtest/gtest.h>
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
TEST(Smoke, Creates) { frogjump::platform::Runtime runtime; auto& o = frogjump::platform::GameObject::Create("a"); EXPECT_EQ(o.Name(), "a"); }
