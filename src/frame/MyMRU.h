#pragma once

#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <QString>

namespace qs {

// A most-recently-used list kept in a text file, one entry per line, newest
// first. An entry's first ";"-field is a file or folder path; the rest is
// the caller's. Loaded when created, saved when destroyed.
class TMyMRU {
public:
    TMyMRU(const QString& AFileName, int ALimit, bool ASkipExists);
    ~TMyMRU();
    TMyMRU(const TMyMRU&) = delete;
    TMyMRU& operator=(const TMyMRU&) = delete;

    // Empties the list and reads the file when it exists; false when an
    // existing file cannot be read.
    bool LoadMRU();
    // Writes the list in the encoding it was read in; errors are ignored.
    void SaveMRU();
    // Empties the list in memory only.
    void ClearMRU();
    // Drops entries whose path names nothing on disk (unless SkipExists).
    void CleanMRU();
    void AddMRU(const QString& APath);

    const StringList& List() const { return FList; }
    const QString& FileName() const { return FFileName; }
    int Limit() const { return FLimit; }
    bool SkipExists() const { return FSkipExists; }

private:
    bool pathExists(const QString& entry) const;

    QString FFileName;
    int FLimit = 0;
    StringList FList;
    bool FSkipExists = false;
    text::Encoding m_encoding = text::Encoding::Ansi;
    // A list that could not be read is not written back over the file.
    bool m_loadFailed = false;
};

} // namespace qs
