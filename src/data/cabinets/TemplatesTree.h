#pragma once

#include <QList>
#include <QString>

// The folder tree of a folder template, kept as plain nodes. Its text form
// has one folder name per line, each preceded by one TAB per level below the
// top; siblings are kept sorted by name without regard to case.
namespace qs {

class Clock;

struct TTemplateNode {
    QString Name;
    QList<TTemplateNode> Children;
};
using TTemplateNodes = QList<TTemplateNode>;

// A name that may become one part of a path: not blank, none of the nine
// characters names may not hold (so no separator), not "." or "..".
bool IsOnePathName(const QString& AName);

// Reads tree text: a line's depth is its number of leading TABs, at most one
// level below the line before it; blank lines are skipped, names trimmed.
TTemplateNodes TextToTemplateTree(const QString& AText);
// The tree as text, lines separated by CR LF.
QString TemplateTreeToText(const TTemplateNodes& ANodes);
// Drops every node deeper than ALevels levels; nothing for ALevels <= 0.
void TrimTemplateTree(TTemplateNodes& ANodes, int ALevels);
int TemplateTreeCount(const TTemplateNodes& ANodes);

// Creates the folders of ANodes (and of their children) below APath. A
// folder that cannot be made is tried once more after a second on AClock.
// Every failure, and every node whose name is not one valid path part or
// that meets a symbolic link (its subtree is then skipped), adds 1 to
// AErrors; nothing is made outside APath.
void CreateFoldersFromNodes(const TTemplateNodes& ANodes, const QString& APath, int& AErrors,
                            Clock& AClock);

} // namespace qs
