#pragma once

#include "data/jobs/ConvertJobRecord.h"
#include "data/naming/Namings.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where a converted file goes: a destination names a folder (full, or
// relative to the input file's folder), optionally mirrors the input's
// place below a base folder, and names the file and a sub-folder by naming
// expressions. Every result stays inside the destination folder: values
// from barcodes, OCR zones, regular expressions or file names that would
// lead out of it ("..", ".") are refused.
namespace qs {

inline constexpr int kDestinationExtensionCount = 23;
// ".", ".tif", ... ".eml" by FileTypeID; "" outside the table.
QString DestinationExtension(int AFileTypeID);

// A destination from a path expression such as "/out/«DATE yyyy» Invoice.pdf".
void TextToDestination(const QString& AText, TRecDestination& ADestination);
void AddDestination(TRecDestinations& ADestinations, const TRecDestination& ADestination);

// The destination folder of an input file, with its trailing "/"; a
// relative folder is created unless ACreateFolders is false. Empty when the
// result would lie outside the folder it is relative to.
QString ResolveDestinationFolder(const QString& AInputPath, const QString& AMainDir,
                                 const QString& ABaseDir, bool ACreateFolders = true);
// The target path of an input file; false (APath empty) when a folder or
// name would lead outside the destination folder. AIncrList, when given,
// receives the numbered alternatives of an incrementing file name. Services
// of the naming rule come from AModel, else the process's data model.
bool GetDestinationPath(const QString& AInputPath, const TRecDestination& ADestination,
                        bool ANoNaming, QString& APath,
                        const TOnNamingGetFieldValue& AOnGetFieldValue = {},
                        QStringList* AIncrList = nullptr, bool ACreateFolders = true,
                        DataModel* AModel = nullptr);
// Every destination's target path exists as a file (true for none). The
// checks pass ACreateFolders false, so they create nothing.
bool AllDestinationsExist(const QString& AInputPath, const TRecDestinations& ADestinations,
                          bool ACreateFolders = true);

} // namespace qs
