/*
 * Logs colliders entering, staying in and leaving the trigger; the fall itself is judged in
 * Frog::OnTriggerEnter.
 */
#include "gameplay/Ground.h"

#include "platform/services/Log.h"

namespace frogjump::gameplay {

using namespace platform;

void Ground::OnTriggerEnter(Collider&) {
    Log::Info("Ground: OnTriggerEnter");
}

void Ground::OnTriggerStay(Collider&) {
    Log::Info("Ground: OnTriggerStay");
}

void Ground::OnTriggerExit(Collider&) {
    Log::Info("Ground: OnTriggerExit");
}

}  // namespace frogjump::gameplay
