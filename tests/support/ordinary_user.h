// Parts of a test run in a child process as an ordinary user. Checks of
// permissions mean nothing to the superuser, who reads and writes every
// file, and the tests are run as the superuser too (in CI, in containers):
// there the child gives up its rights for nobody's.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testsupport {

constexpr uid_t Nobody = 65534;
// What AsOrdinaryUser returns when the superuser's rights cannot be given
// up here; also the status by which a child says "cannot be tried".
constexpr int CannotTry = 77;

// Runs body in a child process; returns its exit status, or -1 when the
// child did not end by itself.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs body in a child process as an ordinary user: the superuser becomes
// nobody there, anyone else stays who they are. Returns what body returns
// (0 for success), or 1 when a check failed in the child (gtest prints it
// there as it fails), or CannotTry.
template <typename Body>
int AsOrdinaryUser(Body body) {
  const bool root = ::geteuid() == 0;
  return InChild([&] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) return CannotTry;
    const int status = body();
    return status != 0 ? status : testing::Test::HasFailure() ? 1 : 0;
  });
}

// Gives path and everything under it to the user AsOrdinaryUser runs as,
// so that the child reaches what the test made; nothing for anyone else.
// False when something could not be given.
[[nodiscard]] inline bool HandToOrdinaryUser(const std::filesystem::path& path) {
  if (::geteuid() != 0) return true;
  bool handed = ::lchown(path.c_str(), Nobody, Nobody) == 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec); !ec && it != decltype(it)(); it.increment(ec))
    handed = ::lchown(it->path().c_str(), Nobody, Nobody) == 0 && handed;
  return handed && !ec;
}

}  // namespace testsupport
