/*
 * Compares a statfs type with a fixed list of file system magic numbers.
 */
#include "platform/VirtualFileSystems.h"

#include <algorithm>
#include <array>
#include <linux/magic.h>

namespace moravik::FileSystem {

bool isVirtualFileSystem(long type) {
    static constexpr std::array<unsigned long, 18> kVirtual = {
        PROC_SUPER_MAGIC,
        SYSFS_MAGIC,
        CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC,
        DEVPTS_SUPER_MAGIC,
        DEBUGFS_MAGIC,
        TRACEFS_MAGIC,
        SECURITYFS_MAGIC,
        PSTOREFS_MAGIC,
        BPF_FS_MAGIC,
        0x62656570UL /* configfs */,
        0x65735543UL /* fusectl */,
        0x19800202UL /* mqueue */,
        HUGETLBFS_MAGIC,
        BINFMTFS_MAGIC,
        EFIVARFS_MAGIC,
        AUTOFS_SUPER_MAGIC,
        0x6e736673UL /* nsfs */,
    };
    // A magic with its top bit set may arrive sign-extended in a 64-bit long, 0xcafe4a11 as
    // 0xffffffffcafe4a11. Going through unsigned int keeps the low 32 bits, so both forms match.
    const auto t = static_cast<unsigned long>(static_cast<unsigned int>(type));
    return std::find(kVirtual.begin(), kVirtual.end(), t) != kVirtual.end();
}

} // namespace moravik::FileSystem
