#pragma once

#include <memory>

namespace frogjump::platform {

// Base of everything the engine can destroy: game objects and components. Each object owns a
// small life token that handles (Ref) share; the token is cleared when the object dies, so a
// handle to a destroyed object reads as none.
class Object {
  public:
    Object() : _life(std::make_shared<Object*>(this)) {}
    virtual ~Object() { *_life = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<Object*>& LifeToken() const { return _life; }

  private:
    std::shared_ptr<Object*> _life;
};

}  // namespace frogjump::platform
