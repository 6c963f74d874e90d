#pragma once
// Opening a folder with a deadline: the root of a network or FUSE mount that stopped answering
// would hold its opener for ever, and a walk waits for every one of its workers.

#include <chrono>
#include <functional>
#include <stop_token>

namespace moravik::FileSystem {

// Runs `open` (an open of one folder, giving a descriptor or -1 with errno set) on a thread of
// its own and waits for it at most `limit`, or until `stop` is requested. Gives what `open`
// gave, with its errno; past the wait -1 with errno ETIMEDOUT, and a descriptor `open` still
// gives later is closed by that thread. `open` owns whatever it uses (a copy of a folder's
// descriptor, say), as it may outlive the call. Where no thread can be started it runs here.
int openWithin(std::function<int()> open, std::chrono::milliseconds limit,
               std::stop_token stop = {});

} // namespace moravik::FileSystem
