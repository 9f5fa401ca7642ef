// Files and links as other users leave them, for tests of what the plug-in may not follow or
// overwrite: only root can give a link another owner, and root's file access ignores permission
// bits, so a test run as root does its file access as an ordinary user where a row needs one.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace qvtest {

// File access on this thread as a user without privileges, for as long as the object lives:
// root's is never refused. Only the thread's file-system user changes, so the process and its
// other threads stay as they are; another user needs nothing. The thread keeps its groups: a
// file or folder that must refuse this user refuses its group too.
class UnprivilegedFileAccess {
  public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;
    // Whether file access on this thread now goes through permissions.
    static bool in_effect();

  private:
    bool changed_ = false;
};

// Makes this process `user` for good, groups and all (only root can), as a process of that user
// is: for a child between fork and exec, or one that ends without exec. False when it cannot.
// Only async-signal-safe calls. [a forked child]
bool become_user(uid_t user);

// Lets an unprivileged user pass through every folder from `folder` up to `top` (both included):
// a test's temporary folders are their owner's alone.
void let_others_pass(const std::filesystem::path& folder, const std::filesystem::path& top);

// Whether this test may plant another user's link (only root can give a link another owner).
bool can_plant_foreign_links();

// Makes `shared` (and its missing folders) a shared folder as /tmp is, sticky and writable by
// all and owned by a user of its own, and puts in it a symbolic link `name` to `target` owned by
// yet another user: a link that the kernel's protected_symlinks rule keeps a third user from
// following. Returns the link's path. Needs can_plant_foreign_links().
std::filesystem::path plant_foreign_link(const std::filesystem::path& shared, const std::string& name,
                                         const std::filesystem::path& target);

} // namespace qvtest
