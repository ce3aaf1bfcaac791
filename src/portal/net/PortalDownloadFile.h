#pragma once

#include <QFile>
#include <QString>

namespace qs {

// One download on its way to a local folder. The bytes go to
// "<name>.qsportal.part" (created exclusively, so nothing that exists is
// ever written or followed); commit() gives the file its final name without
// replacing anything that exists ("name_2.ext", "name_3.ext", ... instead).
// A part file that is never committed is removed, so a failed or cancelled
// download leaves nothing behind. Part files carry a mark of their own (an
// extended attribute where the file system keeps them) and are locked while
// the download runs. One found marked and unlocked was left by a download
// that was killed: open() removes it and starts afresh in its place. Any
// other file by that name (locked, unmarked, a link, not ours) is left
// alone and the next name is taken (".2.qsportal.part", and so on).
class DownloadPartFile {
public:
    // AName must be a plain file name (see TRaRavadu::LocalDownloadName).
    DownloadPartFile(const QString& AFolder, const QString& AName);
    ~DownloadPartFile();
    DownloadPartFile(const DownloadPartFile&) = delete;
    DownloadPartFile& operator=(const DownloadPartFile&) = delete;

    // The part file's name for AName; AIndex counts names already taken.
    static QString partFileName(const QString& AName, int AIndex = 1);

    bool open();
    QIODevice* device() { return &m_part; }
    QString partPath() const { return m_path; }
    // The final path, or empty when the file could not be completed (the
    // part file is gone then, too).
    QString commit();
    void discard();

private:
    QString m_folder;
    QString m_name;
    QString m_path;
    QFile m_part;
    bool m_created = false;
};

// The path still names the file open as fd (no link, no other file took
// its name): what was checked through fd is what the path acts on.
bool pathNamesFile(const QByteArray& path, int fd);

// Renames AFrom to ATo unless ATo exists (also as a dangling link). 0 on
// success, else the errno (EEXIST when the name is taken).
int renameNoReplace(const QString& AFrom, const QString& ATo);

} // namespace qs
