#pragma once

#include "platform/Registry.h"
#include "platform/StringList.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qs {

// Typed registry access on qs::registry(). Keys open without being created
// unless a function says otherwise; failures come back as false, 0 or the
// empty text, never as exceptions. The 64-bit-view flag (a64) is accepted
// for the callers' sake and has no meaning here.

// Writes value as type 1 or 7 (a string value), 2 (an expandable string) or
// 4 (a 32-bit integer), creating the key. False for other types, for a value
// that is no integer when type 4 asks for one, and when the write fails.
bool RegWriteValue(RegHive root, const QString& key, const QString& name, const QVariant& value,
                   int type);
bool RegWriteString(RegHive root, const QString& key, const QString& name, const QString& value);

// Reads types 1, 2 and 7 as text and type 4 as its decimal text; true when
// read. Other types only check that the value exists and leave text as it
// was. False when the key or value is missing or has another type.
bool RegReadValue(RegHive root, const QString& key, const QString& name, QString& text, int type,
                  bool a64 = false);
bool RegReadString(RegHive root, const QString& key, const QString& name, QString& text,
                   bool a64 = false);
// value is 0 when nothing was read.
bool RegReadInteger(RegHive root, const QString& key, const QString& name, int& value,
                    bool a64 = false);
bool RegValueExists(RegHive root, const QString& key, const QString& name, bool a64 = false);
bool RegKeyExists(RegHive root, const QString& key, bool a64 = false);
// The sub-key names, each followed by CR LF; empty when the key is missing.
QString RegGetSubKeyNames(RegHive root, const QString& key, bool a64 = false);
bool RegDeleteValue(RegHive root, const QString& key, const QString& name, bool a64 = false);
// Deletes the key with its sub-keys.
bool RegDeleteKey(RegHive root, const QString& key, bool a64 = false);
bool RegKeyExistsHKLM(const QString& key);

// A string value of at most 511 characters (what a 1024-byte buffer holds);
// empty when the key or value is missing, is no string or is longer.
void RegReadStringValue(const QString& key, const QString& name, QString& value, RegHive root);
void RegReadStringHKLM(const QString& key, const QString& name, QString& value);
void RegReadStringHKCR(const QString& key, const QString& name, QString& value);
bool RegReadIntegerHKCU(const QString& key, const QString& name, int& value);
// Writes the bytes of hexText ("6e,01,...") as a binary value, creating the
// key; a text that is not hexadecimal writes nothing. Errors are swallowed.
void RegWriteBinaryHKCU(const QString& key, const QString& name, const QString& hexText);

// The bytes of hexText with every "," removed, read as pairs of hex digits;
// a trailing odd digit is ignored. ok is false (and the result empty) when a
// pair is no hexadecimal number.
QByteArray HexTextToBytes(const QString& hexText, bool* ok = nullptr);

// Sets the stored pane sizes of the common Open and Save dialogs back to the
// defaults. Errors are swallowed.
void ResetExplorerPaneSizes();
// HKCU "Control Panel\Desktop\WindowMetrics" "AppliedDPI"; 0 when absent.
int GetAppliedDPI();
// Lines "<file name>=<program path>" for every HKCR "Applications" entry whose
// open (else edit) command names an existing file. False when that key is missing.
bool ListRegisteredApplications(StringList& list);

} // namespace qs
