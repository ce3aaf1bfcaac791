#include "data/cabinets/TemplatesTree.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace qs {

namespace {

// Siblings by name without regard to case; equal names keep their order.
// Sorted once per list, after it is complete: inserting each node in its
// place moved half the list every time.
void sortSiblings(TTemplateNodes& ASiblings)
{
    std::stable_sort(ASiblings.begin(), ASiblings.end(),
                     [](const TTemplateNode& a, const TTemplateNode& b) {
                         return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                     });
}

void appendText(const TTemplateNodes& ANodes, int ALevel, QStringList& ALines)
{
    for (const TTemplateNode& n : ANodes) {
        ALines.append(QString(ALevel, u'\t') + n.Name);
        appendText(n.Children, ALevel + 1, ALines);
    }
}

// A folder, with one retry after a pause: another program may hold its parent.
bool makeFolder(const QString& APath, Clock& AClock)
{
    if (ForceFolder(APath) && FolderExists(APath))
        return true;
    AClock.sleep(1000);
    return ForceFolder(APath) && FolderExists(APath);
}

} // namespace

bool IsOnePathName(const QString& AName)
{
    // IsValidName refuses both separators along with the other seven characters.
    return !AName.trimmed().isEmpty() && IsValidName(AName) && !AName.contains(QChar(0));
}

TTemplateNodes TextToTemplateTree(const QString& AText)
{
    // Lines are read into a tree by depth first; siblings are sorted once
    // the tree is built, since a node is reached through its parent's list.
    struct Raw {
        int depth;
        QString name;
    };
    QList<Raw> lines;
    int previous = -1;
    for (const QString& line : text::splitLines(AText)) {
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        const QString name = line.mid(tabs).trimmed();
        if (name.isEmpty())
            continue;
        const int depth = std::min(tabs, previous + 1);
        lines.append({depth, name});
        previous = depth;
    }
    // Builds the children of the lines from AFrom on that lie below ADepth.
    std::function<TTemplateNodes(qsizetype&, int)> build = [&](qsizetype& i, int depth) {
        TTemplateNodes nodes;
        while (i < lines.size() && lines[i].depth == depth) {
            TTemplateNode node{lines[i].name, {}};
            ++i;
            node.Children = build(i, depth + 1);
            nodes.append(std::move(node));
        }
        sortSiblings(nodes);
        return nodes;
    };
    // The first line has depth 0 and no line lies more than one level below
    // the one before it, so one build from depth 0 takes every line.
    qsizetype i = 0;
    return build(i, 0);
}

QString TemplateTreeToText(const TTemplateNodes& ANodes)
{
    QStringList lines;
    appendText(ANodes, 0, lines);
    return lines.join(QStringLiteral("\r\n"));
}

void TrimTemplateTree(TTemplateNodes& ANodes, int ALevels)
{
    if (ALevels <= 0)
        return;
    for (TTemplateNode& n : ANodes) {
        if (ALevels == 1)
            n.Children.clear();
        else
            TrimTemplateTree(n.Children, ALevels - 1);
    }
}

int TemplateTreeCount(const TTemplateNodes& ANodes)
{
    int n = 0;
    for (const TTemplateNode& node : ANodes)
        n += 1 + TemplateTreeCount(node.Children);
    return n;
}

void CreateFoldersFromNodes(const TTemplateNodes& ANodes, const QString& APath, int& AErrors,
                            Clock& AClock)
{
    const QString base = IncludePathDelimiter(APath);
    for (const TTemplateNode& node : ANodes) {
        if (!IsOnePathName(node.Name)) {
            ++AErrors;
            continue;
        }
        const QString folder = base + node.Name;
        // A link named like the node would take its subtree somewhere else.
        if (QFileInfo(folder).isSymLink()) {
            ++AErrors;
            continue;
        }
        if (!makeFolder(folder, AClock))
            ++AErrors;
        if (!node.Children.isEmpty())
            CreateFoldersFromNodes(node.Children, folder, AErrors, AClock);
    }
}

} // namespace qs
