#pragma once

#include "platform/Shell.h"

#include <QList>
#include <QStringList>

namespace qs::test {

// A shell that records what the program asked for and never reaches the
// desktop. Shortcuts and content types are the real (file-only) ones.
// "Trashed" paths are moved below tempRoot()/fake-trash.
class FakeShell : public LinuxShell {
public:
    struct Run {
        QString program;
        QStringList args;
        QString workingDir;
    };

    bool openDocument(const QString& pathOrUrl) override;
    bool hasApplicationFor(const QString& fileName) override;
    bool runProgram(const QString& program, const QStringList& args,
                    const QString& workingDir) override;
    bool moveToTrash(const QString& path) override;
    QString browseForFolder(QObject* owner, const QString& title,
                            const QString& startFolder = {}) override;

    // Answers.
    bool openResult = true;
    bool runResult = true;
    bool hasApplication = true;
    int trashFailures = 0; // this many trash requests fail before they work
    QString folderAnswer;

    // What was asked.
    QStringList opened;
    QList<Run> runs;
    QStringList trashRequests;
    QStringList browseTitles;
    QStringList browseStarts;

    void reset();
};

FakeShell& shell();

} // namespace qs::test
