#pragma once

namespace frogjump::server {

// A flag another thread raises that a thread can wait for in poll(), next to its sockets.
class EventSignal {
  public:
    EventSignal();
    ~EventSignal();
    EventSignal(const EventSignal&) = delete;
    EventSignal& operator=(const EventSignal&) = delete;

    void Raise();
    void Clear();
    // Readable while raised.
    int Descriptor() const { return _descriptor; }

  private:
    int _descriptor;
};

}  // namespace frogjump::server
