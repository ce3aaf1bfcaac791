/*
 * Records each desktop request in a list and returns the configured answer instead of acting; only
 * moveToTrash touches files. shell() returns one instance that every test shares, and reset()
 * restores it.
 */
#include "support/FakeShell.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

namespace qs::test {

bool FakeShell::openDocument(const QString& pathOrUrl)
{
    opened.append(pathOrUrl);
    return openResult;
}

bool FakeShell::hasApplicationFor(const QString&)
{
    return hasApplication;
}

bool FakeShell::runProgram(const QString& program, const QStringList& args,
                           const QString& workingDir)
{
    runs.append({program, args, workingDir});
    return runResult;
}

bool FakeShell::moveToTrash(const QString& path)
{
    trashRequests.append(path);
    if (trashFailures > 0) {
        --trashFailures;
        return false;
    }
    // The destination is prefixed with the request count, so trashing the same name twice cannot
    // collide: a third request for "a.txt" becomes fake-trash/3_a.txt. Failed requests also count
    // toward that number.
    const QString trash = tempPath(QStringLiteral("fake-trash"));
    const QString dest = QStringLiteral("%1/%2_%3")
                             .arg(trash)
                             .arg(trashRequests.size())
                             .arg(QFileInfo(path).fileName());
    return QDir().rename(path, dest);
}

QString FakeShell::browseForFolder(QObject*, const QString& title, const QString& startFolder)
{
    browseTitles.append(title);
    browseStarts.append(startFolder);
    return folderAnswer;
}

// Assigning a default-constructed FakeShell restores every answer and clears every record of the
// shared instance.
void FakeShell::reset()
{
    *this = FakeShell();
}

FakeShell& shell()
{
    static FakeShell instance;
    return instance;
}

} // namespace qs::test
