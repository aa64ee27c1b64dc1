#include "core/removal_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace mirovan {
namespace {

enum : int { slotFree = 0, slotFilling = 1, slotReady = 2 };

// A handful of files live at once: the scratch copy and the output file being written.
constexpr int slotCount = 8;

struct RemovalSlot {
    std::atomic<int> state{slotFree};
    int folder = AT_FDCWD;
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots without a lock");

RemovalSlot slots[slotCount];

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only async-signal-safe calls: unlinkat, signal, raise.
void removeAndGoOn(int signalNumber) {
    const int savedError = errno;
    for (RemovalSlot& slot : slots)
        if (slot.state.load() == slotReady) ::unlinkat(slot.folder, slot.path, 0);
    errno = savedError;
    if (signalNumber == SIGPIPE) return;  // the write fails with EPIPE and the program says nothing
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace

void removeFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeAndGoOn;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : handledSignals) {
        struct sigaction previous {};
        // A signal ignored by whoever started the program (nohup) stays ignored, SIGPIPE aside:
        // an ignored SIGPIPE gives the same EPIPE.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN && signalNumber != SIGPIPE)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int rememberForRemoval(int folder, const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (int index = 0; index < slotCount; ++index) {
        int expected = slotFree;
        if (!slots[index].state.compare_exchange_strong(expected, slotFilling)) continue;
        slots[index].folder = folder;
        std::memcpy(slots[index].path, path.c_str(), path.size() + 1);
        slots[index].state.store(slotReady);
        return index;
    }
    return -1;
}

void forgetRemoval(int slot) {
    if (slot >= 0 && slot < slotCount) slots[slot].state.store(slotFree);
}

}  // namespace mirovan
