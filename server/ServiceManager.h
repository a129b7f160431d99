#pragma once

namespace frogjump::server {

// What systemd is told of the server's state, for a unit of Type=notify; nothing when no
// service manager started the server (no NOTIFY_SOCKET).
void NotifyReady();      // listening: clients may come
void NotifyStopping();   // an orderly stop has begun
void NotifyReloading();  // a reload has begun; NotifyReady says it is over
}  // namespace frogjump::server
