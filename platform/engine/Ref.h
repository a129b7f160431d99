#pragma once

#include <cstddef>
#include <memory>

#include "platform/engine/Object.h"

namespace frogjump::platform {

class CloneContext;

// The untyped part of a handle; the object-copying code retargets handles through it.
class RefBase {
  public:
    Object* Target() const { return _life ? *_life : nullptr; }

  protected:
    RefBase() = default;
    explicit RefBase(const Object* object) {
        if (object != nullptr) {
            _life = object->LifeToken();
        }
    }
    RefBase(const RefBase& other);
    RefBase& operator=(const RefBase& other);
    RefBase(RefBase&&) = default;
    RefBase& operator=(RefBase&&) = default;
    ~RefBase() = default;

  private:
    friend class CloneContext;
    std::shared_ptr<Object*> _life;
};

// A handle to an engine object that reads as none once the object has been destroyed, so
// "is it still alive" is a single comparison. Object references held in component settings
// must be Refs: copying an object tree retargets Refs that point inside the copied tree.
template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(object) {}
    Ref(T& object) : RefBase(&object) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : RefBase(static_cast<T*>(other.Get())) {}

    T* Get() const { return static_cast<T*>(Target()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* object) const { return Get() == object; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
};

}  // namespace frogjump::platform
