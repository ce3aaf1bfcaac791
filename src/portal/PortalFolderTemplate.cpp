#include "portal/PortalFolderTemplate.h"

#include "platform/TextCodec.h"

namespace qs {

FolderTemplateNodes ParseFolderTemplate(const QString& AText)
{
    FolderTemplateNodes roots;
    // The chain of the last node on each level; its size is the depth a
    // following line may reach at most.
    QList<FolderTemplateNodes*> levels{&roots};
    const QStringList lines = text::splitLines(AText);
    for (const QString& line : lines) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        const QString name = line.mid(tabs).trimmed();
        if (name.isEmpty())
            continue;
        const qsizetype depth = std::min<qsizetype>(tabs, levels.size() - 1);
        levels.resize(depth + 1);
        FolderTemplateNodes* siblings = levels.last();
        siblings->append(FolderTemplateNode{name, {}});
        levels.append(&siblings->last().Children);
    }
    return roots;
}

} // namespace qs
