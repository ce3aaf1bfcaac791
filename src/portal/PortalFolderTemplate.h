#pragma once

#include <QList>
#include <QString>

namespace qs {

// One folder of a folder template and the folders below it.
struct FolderTemplateNode {
    QString Name;
    QList<FolderTemplateNode> Children;
};
using FolderTemplateNodes = QList<FolderTemplateNode>;

// Reads a folder template: one name per line, its depth the number of
// leading tabs. A line may go at most one level deeper than the line before
// it (deeper lines become children of that line); blank lines are skipped
// and names are trimmed.
FolderTemplateNodes ParseFolderTemplate(const QString& AText);

} // namespace qs
