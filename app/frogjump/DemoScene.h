#pragma once

namespace frogjump::app {

// A small scene that shows the runtime at work until the game itself is playable: a box hops
// on a platform and reports each landing.
void RegisterDemoScene();

}  // namespace frogjump::app
