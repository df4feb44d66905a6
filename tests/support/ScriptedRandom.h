#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Scripts what getrandom gives this process: while one is alive, each call of up to eight
// bytes takes the next value (its bytes as the machine stores them); once they run out, and
// without one, the kernel's bytes come. Names made random so that nobody can guess them can
// then be known in advance, and a file planted at one first.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::vector<uint64_t> values);
    ~ScriptedRandom();
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    // The values not taken yet.
    size_t Left() const;
};

} // namespace testsupport
