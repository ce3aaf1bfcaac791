#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;

namespace qs {

// What the desktop does for us: open documents and web pages, start
// programs, the trash, the folder picker, shortcuts and content types.
// Tests install a recording fake (tests/support/FakeShell.h).
class Shell {
public:
    virtual ~Shell() = default;

    // Opens a local file (path or file: URL) with the desktop's handler, or a
    // web page (http and https only). Any other scheme is refused.
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // True unless we know for sure that no application handles the file's type.
    virtual bool hasApplicationFor(const QString& fileName) = 0;
    // Starts a program detached, with an argument list (never a shell string).
    virtual bool runProgram(const QString& program, const QStringList& args,
                            const QString& workingDir) = 0;
    virtual bool moveToTrash(const QString& path) = 0;
    // A folder chosen by the user, or "" when cancelled or without a GUI.
    // The picker opens at startFolder when that is an existing folder (the
    // path the user typed), else in the home folder.
    virtual QString browseForFolder(QObject* owner, const QString& title,
                                    const QString& startFolder = {}) = 0;
    // Shortcuts are small text files of our own (see LinuxShell).
    virtual bool createShortcut(const QString& linkFile, const QString& target) = 0;
    virtual QString resolveShortcut(const QString& linkFile) = 0;
    // The MIME type of a file name ("application/octet-stream" when unknown).
    virtual QString contentTypeOf(const QString& fileName) = 0;
};

// The Linux desktop. Core-only: browseForFolder() returns "" here; the
// widgets library installs a subclass with the real dialog (QtShell).
//
// Shortcut file format (UTF-8, at most 64 KiB):
//   [QuillstackShortcut]
//   Target=/absolute/target
//   WorkingDir=/absolute/folder
// A plain file rather than a symlink, so it can be copied, moved and mailed
// like the suite's other files and keeps its working folder.
class LinuxShell : public Shell {
public:
    bool openDocument(const QString& pathOrUrl) override;
    bool hasApplicationFor(const QString& fileName) override;
    bool runProgram(const QString& program, const QStringList& args,
                    const QString& workingDir) override;
    bool moveToTrash(const QString& path) override;
    QString browseForFolder(QObject* owner, const QString& title,
                            const QString& startFolder = {}) override;
    bool createShortcut(const QString& linkFile, const QString& target) override;
    QString resolveShortcut(const QString& linkFile) override;
    QString contentTypeOf(const QString& fileName) override;

    // The URL openDocument() would hand to the desktop; empty when refused.
    static QString urlForDocument(const QString& pathOrUrl);

    // A shortcut file's bytes for target (empty when no shortcut can name
    // it), and the target that a shortcut file's bytes name (empty when they
    // are none): for callers that write and read the file themselves, in a
    // folder others write too.
    static constexpr qint64 kMaxShortcutBytes = 64 * 1024;
    static QByteArray shortcutBytes(const QString& target);
    static QString shortcutTarget(const QByteArray& bytes);
};

Shell& shell();
void setShell(Shell* s); // not owned; nullptr restores the default

} // namespace qs
