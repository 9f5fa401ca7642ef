#include "other_users.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace qvtest {
namespace {

namespace fs = std::filesystem;

// The user file access goes through as: no file of the tests belongs to it.
constexpr uid_t kNobody = 65534;
// The owner of a shared folder, and the other user whose link is in it.
constexpr uid_t kSharedFolderOwner = 65533;
constexpr uid_t kLinkOwner = 65531;

} // namespace

UnprivilegedFileAccess::UnprivilegedFileAccess() {
    if (::geteuid() != 0) return;
    ::setfsuid(kNobody);
    changed_ = true;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess() {
    if (changed_) ::setfsuid(0);
}

bool UnprivilegedFileAccess::in_effect() {
    // Asking for user -1, which is none, only answers the current one.
    return ::setfsuid(static_cast<uid_t>(-1)) != 0;
}

bool become_user(uid_t user) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
           ::setresuid(user, user, user) == 0;
}

void let_others_pass(const fs::path& folder, const fs::path& top) {
    for (fs::path passed = folder;; passed = passed.parent_path()) {
        fs::permissions(passed, fs::perms::others_exec, fs::perm_options::add);
        if (passed == top || passed == passed.parent_path()) break;
    }
}

bool can_plant_foreign_links() {
    return ::geteuid() == 0;
}

fs::path plant_foreign_link(const fs::path& shared, const std::string& name, const fs::path& target) {
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(::chown(shared.c_str(), kSharedFolderOwner, kSharedFolderOwner), 0) << shared;
    const fs::path link = shared / name;
    fs::create_symlink(target, link);
    EXPECT_EQ(::lchown(link.c_str(), kLinkOwner, kLinkOwner), 0) << link;
    return link;
}

} // namespace qvtest
