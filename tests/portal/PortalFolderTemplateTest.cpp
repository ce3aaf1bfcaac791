// Folder templates: tab depth to hierarchy, siblings in name order.
#include "portal/PortalFolderTemplate.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// "A(B,C(D))" for a hierarchy, to compare whole trees at once.
QString shape(const FolderTemplateNodes& nodes)
{
    QStringList parts;
    for (const FolderTemplateNode& n : nodes)
        parts.append(n.Children.isEmpty() ? n.Name : n.Name + u'(' + shape(n.Children) + u')');
    return parts.join(u',');
}

TEST(PortalFolderTemplate, TabsGiveTheDepth)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"Tax\nAudit", "Audit,Tax"},
        {"Tax\n\t2023\n\t\tReceipts\n\t2024\nAudit", "Audit,Tax(2023(Receipts),2024)"},
        // Line ends of any kind, blank lines and blanks around names.
        {"Tax\r\n\t 2023 \r\n\r\n\t\t\r\nAudit\r", "Audit,Tax(2023)"},
        // A line more than one level deeper than the one before belongs to it.
        {"Tax\n\t\t\tDeep\n\tNext", "Tax(Deep,Next)"},
        // An indented first line still starts at the top.
        {"\t\tFirst\nSecond", "First,Second"},
        // Back up several levels at once.
        {"A\n\tB\n\t\tC\n\t\t\tD\nE", "A(B(C(D))),E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(ParseFolderTemplate(QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.expected))
            << c.text;
}

} // namespace
} // namespace qs
