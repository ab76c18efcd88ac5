// SPDX-License-Identifier: MIT
// Saving a file whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>

enum class Existing { Keep, Replace };

// Saves `content` as the file at `path`, a name in bytes as the system
// takes it, mode 0600: written to a temporary
// file in the same folder, synced, then renamed to its name, so that no
// one ever sees half of it. A symbolic link is followed and the file it
// names replaced. With Existing::Keep a file that exists is left as it is
// and a Failure says so with ExitUsage; the check and the rename are one
// step. Missing folders are made, mode 0700, when makeFolders is set. Any
// other failure is a Failure with ExitOutputError; each names the file.
// The temporary file never outlives the call.
void saveFile(const QByteArray &path, const QByteArray &content, Existing existing, bool makeFolders);

// Throws the Failure that saveFile gives with Existing::Keep when a file
// is at path, so that it can be said before the content is made.
void refuseIfExists(const QByteArray &path);
