#pragma once

namespace moravik::FileSystem {

// True for the kernel's virtual file systems (proc, sysfs, cgroup, devpts, debugfs, ...): they
// hold no stored data, and /proc alone lists hundreds of thousands of entries.
bool isVirtualFileSystem(long statfsType);

} // namespace moravik::FileSystem
