#pragma once

#include <string>
#include <string_view>

#include "server/Server.h"

namespace CLI {
class App;
}

namespace frogjump::server {

// The server's options on `app`, each setting its part of `options` as it is parsed, with the
// checks across options when the parse ends (the app's callback). Every option can also come from
// the environment variable EnvironmentVariableOf it, the command line taking precedence.
void AddServerOptions(CLI::App& app, ServerOptions& options);

// FROGJUMP_ and the option's name in capitals, dashes as underscores: --max-watchers is read from
// FROGJUMP_MAX_WATCHERS.
std::string EnvironmentVariableOf(std::string_view option);

// HOST:PORT, an IPv6 host in brackets ([::1]:8787), a host name standing for the first address
// the system's resolver gives for it; fails with a CLI11 error naming `option` and the cause.
ListenAddress ResolveListenAddress(const std::string& option, const std::string& text);

}  // namespace frogjump::server
