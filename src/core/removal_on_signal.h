// Files that must not outlive the program: the scratch copy of standard input and the
// temporary files of output files. They are removed by their owners as usual, and also when
// the program is interrupted (SIGINT, SIGTERM, SIGHUP) or the reader of its output goes
// (SIGPIPE), by a handler that only unlinks paths prepared in advance. After the removal an
// interruption ends the program as the signal would have; SIGPIPE returns, so that the write
// that met the closed pipe fails with EPIPE and the program ends quietly.
#pragma once

#include <string>

namespace mirovan {

// Installs the handlers; the command line calls it once at its start.
void removeFilesOnSignals();

// Remembers `path` (relative to the folder descriptor `folder`, or AT_FDCWD) for removal on a
// signal: the slot to forget it by, or -1 when none is free (the file is then removed only by
// its owner).
int rememberForRemoval(int folder, const std::string& path);
// Forgets the slot (-1 is ignored): call it once the file is removed or renamed.
void forgetRemoval(int slot);

}  // namespace mirovan
