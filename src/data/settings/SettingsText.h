#pragma once

#include "data/settings/SettingsData.h"

#include <QString>

// The text of the six settings records: the header "[<Type>]", one Key=Value
// line per key in a fixed order, and for COMData an empty line, the
// "[DateFormats]" block, an empty line and the "[BarCodes]" block. Readers
// overwrite every field and never fail: a missing key, an empty value or one
// that does not parse gives the key's default, so a string whose default is
// not empty never reads back empty. Defaults that depend on the screen take
// the model's DPI (96 without a model).
namespace qs {

class DataModel;

// Always writes "HasData=1" and marks the record as having data.
QString COMDataToText(TCOMData& O);
void TextToCOMData(const QString& AText, TCOMData& O, const DataModel* AModel = nullptr);
QString HUBDataToText(const THUBData& O);
void TextToHUBData(const QString& AText, THUBData& O, const DataModel* AModel = nullptr);
QString SAODataToText(const TSAOData& O);
void TextToSAOData(const QString& AText, TSAOData& O, const DataModel* AModel = nullptr);
QString CVTDataToText(const TCVTData& O);
void TextToCVTData(const QString& AText, TCVTData& O, const DataModel* AModel = nullptr);
QString POLDataToText(const TPOLData& O);
void TextToPOLData(const QString& AText, TPOLData& O, const DataModel* AModel = nullptr);
// RCVendorPassword is written empty and never read: it lives in the
// credential store (TSettings).
QString ADMDataToText(const TADMData& O);
void TextToADMData(const QString& AText, TADMData& O, const DataModel* AModel = nullptr);
// The stored RCVendorPassword of an older ADMData text, which kept it in clear.
QString ADMDataStoredVendorPassword(const QString& AText);

// theirs with what mine changed from base, three texts of one record as
// its writer above gives them: each Key=Value line of the block under
// keyedHeader by its key, every other block (a list) whole. Keys and blocks
// mine left as base had them keep theirs' values.
QString MergeChangedSettings(const QString& keyedHeader, const QString& base, const QString& mine,
                             const QString& theirs);

// The built-in date formats (27) and barcode types (4), one per line.
QString DefaultDateFormats();
QString DefaultBarCodeTypes();

} // namespace qs
