#pragma once

// Puts suite data into the data folder of a portal test. A separate unit:
// the data model's item records and the portal's share two names, so no
// portal test includes data headers.
namespace qs::test {

// A naming rule "Signed «ORIGINAL Name»" for files and folders and a
// custom list "Years" (2023, 2024).
void addNamingRuleAndCustomList();

} // namespace qs::test
