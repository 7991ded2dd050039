#pragma once

namespace corvantis {

// Whether the engine's cache folder exists and holds anything: the developer dialog offers its
// removal after a prune only then.
bool restic_cache_ready();

}  // namespace corvantis
