/*
 * Records the handles copied while an object tree is duplicated. The copy operations of RefBase
 * report to the thread's active context, Map pairs originals with copies, and RetargetHandles uses
 * both records at the end.
 */
#include "platform/engine/CloneContext.h"

namespace frogjump::platform {

namespace {
thread_local CloneContext* activeContext = nullptr;
}

RefBase::RefBase(const RefBase& other) : _life(other._life) {
    if (CloneContext* context = CloneContext::Active(); context != nullptr && Target() != nullptr) {
        context->Remember(*this);
    }
}

RefBase& RefBase::operator=(const RefBase& other) {
    _life = other._life;
    if (CloneContext* context = CloneContext::Active(); context != nullptr && Target() != nullptr) {
        context->Remember(*this);
    }
    return *this;
}

CloneContext::CloneContext() : _outer(activeContext) {
    activeContext = this;
}

// Contexts nest, so they must end in the reverse order of their creation.
CloneContext::~CloneContext() {
    activeContext = _outer;
}

CloneContext* CloneContext::Active() {
    return activeContext;
}

void CloneContext::Map(const Object& original, Object& copy) {
    _copies[&original] = &copy;
}

void CloneContext::Remember(RefBase& ref) {
    // Only the address is kept: the handle must stay alive and in place until RetargetHandles has
    // run.
    _handles.push_back(&ref);
}

void CloneContext::RetargetHandles() {
    for (RefBase* handle : _handles) {
        auto found = _copies.find(handle->Target());
        // A handle to an object outside the copied tree has no entry and keeps its target.
        if (found != _copies.end()) {
            handle->_life = found->second->LifeToken();
        }
    }
    _handles.clear();
}

}  // namespace frogjump::platform
