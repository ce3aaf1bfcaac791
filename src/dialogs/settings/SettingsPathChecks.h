#pragma once

#include <QString>

namespace qs {

class TfrmSuiteSettings;

// Texts of the folder checks run before the Manage Files or Miscellaneous
// page is stored.
namespace PathsText {
inline const QString CabRootRequired =
    QStringLiteral("You must enter a path to the Cabinet Folder.");
inline const QString CabRootRequiredCaption = QStringLiteral("Cabinet Folder Required");
inline const QString ConfirmCreate =
    QStringLiteral("The Folder '%1' does not exist. Do you want to create it?");
inline const QString ConfirmCreateCaption = QStringLiteral("Confirm Create Folder");
inline const QString CouldNotCreate =
    QStringLiteral("Could not create the folder '%1'. Please try again.");
inline const QString CouldNotCreateCaption = QStringLiteral("Could Not Create Folder");
inline const QString BlankRecycle = QStringLiteral("You cannot have a blank Recycle Bin Path.");
inline const QString BlankRecycleCaption = QStringLiteral("Blank Recycle Bin Path");
// "/" separates folders here, so it is no forbidden character: the path
// must start with it instead.
inline const QString InvalidRecycle = QStringLiteral(
    "The Default Recycle Bin has an invalid path. A path must be absolute (start with \"/\"), "
    "cannot be \".\" "
    "or \"..\" nor can it use any of the following characters:\n\n\\ : * ? \" < > \u00A6");
inline const QString InvalidRecycleCaption = QStringLiteral("Invalid Recycle Bin Path");
} // namespace PathsText

// The cabinet root must be given and exist (or be made now, or be the
// default root); a custom recycle bin must be a full path that exists or
// can be made, or else lie on a server that may come back.
bool Validate_Paths(TfrmSuiteSettings& AForm);

} // namespace qs
