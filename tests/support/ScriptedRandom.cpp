/*
 * Replaces getrandom for the whole test program with a queue of scripted values, guarded by one
 * mutex. A ScriptedRandom fills the queue when built, Left reports how many values remain, and
 * destruction empties the queue. Calls that ask for more than eight bytes, or arrive when the
 * queue is empty, get the kernel's bytes.
 */
#include "tests/support/ScriptedRandom.h"

#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <mutex>

namespace {

std::mutex& Mutex()
{
    // Function-local statics are built on first use, even when getrandom runs during other static
    // initialization.
    static std::mutex mutex;
    return mutex;
}

std::deque<uint64_t>& Values()
{
    static std::deque<uint64_t> values;
    return values;
}

} // namespace

// Defined in the test program, it comes before the C library's for every caller in it.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    {
        std::lock_guard lock(Mutex());
        // A request longer than eight bytes leaves the queue untouched.
        if (!Values().empty() && length <= sizeof(uint64_t)) {
            const uint64_t value = Values().front();
            Values().pop_front();
            // Copies the first length bytes of the value in memory; a 4-byte request takes the
            // four lowest-addressed bytes.
            std::memcpy(buffer, &value, length);
            return static_cast<ssize_t>(length);
        }
    }
    // The raw syscall, because calling getrandom here would reach this same function.
    return ::syscall(SYS_getrandom, buffer, length, flags);
}

namespace testsupport {

ScriptedRandom::ScriptedRandom(std::vector<uint64_t> values)
{
    std::lock_guard lock(Mutex());
    // assign replaces any values left from an earlier script.
    Values().assign(values.begin(), values.end());
}

ScriptedRandom::~ScriptedRandom()
{
    std::lock_guard lock(Mutex());
    Values().clear();
}

size_t ScriptedRandom::Left() const
{
    std::lock_guard lock(Mutex());
    return Values().size();
}

} // namespace testsupport
