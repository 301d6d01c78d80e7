// Whether a block of bytes is a navigation tile the search code can walk without reading or
// writing outside it. Detour trusts its tile data completely (every index, count and offset),
// so anything read from disk passes through here before Detour sees it.
#pragma once

#include <cstddef>
#include <string>

namespace ny {

// True when the tile's header, sizes, indices and coordinates hang together; otherwise false
// with what is wrong in `why`.
bool check_nav_tile(const unsigned char* data, std::size_t size, std::string& why);

}  // namespace ny
