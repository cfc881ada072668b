// Who holds the lock a run waits for. Anyone who may open a library can lock
// it and make its writers wait, so the waiting notice names the user who
// holds it: the owner of the process /proc/locks shows for the file. What
// cannot be read (a process of another PID namespace, /proc mounted with
// hidepid, a holder gone meanwhile) leaves the holder unknown; nothing here
// ever stops the wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

struct HeldBy {
  std::string user;  // the holder's user name, or "user N"; empty when unknown
};

// The holder of a lock on the file open at `fd`, other than this process.
HeldBy held_by(int fd);

// The first process /proc/locks (its text as `locks`) shows holding a lock
// on the file of device major:minor and inode `inode`, other than
// `this_process`; waiters (marked "->") do not hold it.
std::optional<int> lock_holding_process(std::string_view locks, unsigned major, unsigned minor,
                                        unsigned long long inode, int this_process);

// The name /etc/passwd (its text as `passwd`) gives user `uid`, else "user N".
std::string user_name(std::string_view passwd, unsigned uid);

}  // namespace zelmor
