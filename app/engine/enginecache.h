#pragma once

namespace corvantis {

// Whether the engine's cache folder exists and holds anything of the engine's own (the kept folder
// maps, engine/foldermapstore.h, are the client's): the developer dialog offers its removal after
// a prune only then, and the restore dialog warns of a long first listing while it does not.
bool restic_cache_ready();

}  // namespace corvantis
