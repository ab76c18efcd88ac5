// SPDX-License-Identifier: MIT
// Saving a file whole or not at all, and only where the user means.
#pragma once

#include <QByteArray>
#include <QString>

enum class Existing { Keep, Replace };

// Saves `content` as the regular file at `path`, a name in bytes as the
// system takes it, mode 0600. The file gets its name only once it is
// written whole and synced, so that no one ever sees half of it. While it
// has a temporary name beside it (to replace a file, or where it cannot
// be made with none), the signals that would end the program are held
// off in every thread; what a SIGKILL or a crash leaves under such a name
// the next save of the file removes. A file it replaces keeps its owner
// and group. With Existing::Keep a file that exists is left as it is and
// a Failure says so with ExitUsage; the check and the naming are one step.
//
// Symbolic links are followed, in the name and in every folder on the way,
// only when they belong to the user running the program or to root. A
// folder, a device, a FIFO or a socket is never replaced. When makeFolders
// is set, the missing folders of `path` itself (not those of a link's
// target) are made, mode 0700, and removed again if the save fails. Any
// failure is a Failure with ExitOutputError unless said otherwise; each
// names the file and leaves everything as it was.
void saveFile(const QByteArray &path, const QByteArray &content, Existing existing, bool makeFolders);

// Throws the Failure that saveFile would give before writing anything,
// so that it can be said before the content is made.
void checkSave(const QByteArray &path, Existing existing, bool makeFolders);
