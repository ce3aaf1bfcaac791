/*
 * Fills the app's global naming and custom-list stores directly through AddNamingEx and
 * AddCustomList, passing false to both.
 */
#include "DataFolderSetup.h"

#include "data/naming/CustomLists.h"
#include "data/naming/Namings.h"
#include "data/store/ItemTypes.h"

namespace qs::test {

void addNamingRuleAndCustomList()
{
    TRecNaming rule;
    rule.Name = QStringLiteral("Signed «ORIGINAL Name»");
    rule.ContextID = ncBoth;
    GetNamings().AddNamingEx(rule, false);
    // The list's entries go in as one text, one per line with CRLF breaks.
    GetCustomLists().AddCustomList(QStringLiteral("Years"), QStringLiteral("2023\r\n2024"), false);
}

} // namespace qs::test
