#pragma once

#include <string>

namespace kestrel::testing {

// The system calls on files that a test can make fail.
enum class Call {
  Open,    // openat
  Look,    // fstatat: a look at a name
  Read,    // pread
  Sync,    // fsync
  Rename,  // renameat, on either name
  Link,    // linkat, on either name
  Lock,    // flock
  Chown,   // fchown
  Unlink,  // unlinkat
};

// Makes this process's system calls on chosen files fail, as a failing disk
// or a folder that refuses would, for as long as it lives (one at a time).
// The test binary defines these calls itself, in front of the C library's, so
// the console's own calls come here; a call that no rule names goes through.
//
// A file is named by the last part of its path; a name that ends in "*"
// stands for every name that starts with what comes before it ("new-*").
class FailingCalls {
 public:
  FailingCalls();
  ~FailingCalls();
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;

  // The `nth` call (from 1) of `call` on `name` fails with `error`, and so do
  // the `count` - 1 such calls after it; with `count` 0, every one from the
  // nth on.
  FailingCalls& fail(Call call, std::string name, int error, int nth = 1, int count = 1);
  // The `nth` call of `call` on `name` ends the process at once, before it is
  // made, as a kill would.
  FailingCalls& end_process(Call call, std::string name, int nth = 1);
};

}  // namespace kestrel::testing
