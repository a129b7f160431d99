/*
 * Forwards to the current runtime, which queues destruction and moves persistent objects at once;
 * without a runtime these calls throw.
 */
#include "platform/engine/Lifetime.h"

#include "platform/engine/Runtime.h"

namespace frogjump::platform {

void Destroy(GameObject& object) {
    Runtime::Current().QueueDestroy(object);
}
void Destroy(Component& component) {
    Runtime::Current().QueueDestroy(component);
}
void DontDestroyOnLoad(GameObject& object) {
    Runtime::Current().DontDestroyOnLoad(object);
}

}  // namespace frogjump::platform
