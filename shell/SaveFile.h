// SPDX-License-Identifier: MIT
// Saving a file whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Why a file was not saved, told to the user, and the exit status that
// says so; a failure of saveFile names the file.
class SaveError : public std::runtime_error {
public:
    SaveError(int status, const QString &message);
    int status() const { return m_status; }
    QString message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

enum class Existing { Keep, Replace };

// Saves `content` as the file at `path`, mode 0600: written to a temporary
// file in the same folder, synced, then renamed to its name, so that no
// one ever sees half of it. A symbolic link is followed and the file it
// names replaced. With Existing::Keep a file that exists is left as it is
// and SaveError says so with ExitUsage; the check and the rename are one
// step. Missing folders are made, mode 0700, when makeFolders is set. Any
// other failure is a SaveError with ExitOutputError. The temporary file
// never outlives the call.
void saveFile(const QString &path, const QByteArray &content, Existing existing, bool makeFolders);

// Throws the SaveError that saveFile gives with Existing::Keep when a file
// is at path, so that it can be said before the content is made.
void refuseIfExists(const QString &path);
