#pragma once

#include <QFile>
#include <QString>

namespace qs {

// One download on its way to a local folder. The bytes go to "<name>.part"
// (created exclusively, so nothing that exists is ever written or followed);
// commit() gives the file its final name without replacing anything that
// exists ("name_2.ext", "name_3.ext", ... instead). A part file that is
// never committed is removed, so a failed or cancelled download leaves
// nothing behind. The part file is locked while the download runs; one
// found unlocked was left by a download that was killed, and open()
// removes it and starts afresh in its place. A locked one belongs to a
// download running now and is left alone (".2.part" then, and so on).
class DownloadPartFile {
public:
    // AName must be a plain file name (see TRaRavadu::LocalDownloadName).
    DownloadPartFile(const QString& AFolder, const QString& AName);
    ~DownloadPartFile();
    DownloadPartFile(const DownloadPartFile&) = delete;
    DownloadPartFile& operator=(const DownloadPartFile&) = delete;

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

// Renames AFrom to ATo unless ATo exists (also as a dangling link). 0 on
// success, else the errno (EEXIST when the name is taken).
int renameNoReplace(const QString& AFrom, const QString& ATo);

} // namespace qs
