#pragma once

namespace testsupport {

// A racer's short pause of varying length: flips at a steady pace may fall into step with the
// saves and always show them the same thing.
inline void RacePause(unsigned& seed)
{
    seed = seed * 1103515245u + 12345u;
    for (unsigned spin = (seed >> 16) % 256; spin > 0; --spin)
        asm volatile("");
}

} // namespace testsupport
