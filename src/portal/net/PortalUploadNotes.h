#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace qs {

// Notes of uploads on their way. An upload creates its portal entry before
// it sends the data, so a program killed in between leaves an empty file
// under the real name. The client therefore notes each entry it creates:
// one empty file "<id>.note" per entry, created exclusively in a folder of
// its own (mode 0700) below the data folder, one folder per service host and
// account. The note is locked while the upload runs and removed once the
// data has arrived or the entry is deleted again. A note that nobody holds
// was left by a program that was killed (or whose clean-up failed): after
// the next sign-in its entry is deleted when it is still empty.
class UploadNotes {
public:
    // AAccount names the account and member the entries belong to.
    UploadNotes(const QString& ADataDir, const QString& AHost, const QString& AAccount);

    // One note. Settled, it goes; dropped unsettled (a failed clean-up, a
    // kill), it stays for the next sign-in and only its lock goes.
    class Note {
    public:
        Note() = default;
        Note(qint32 AFileID, QString APath, int AFd)
            : m_fileID(AFileID), m_path(std::move(APath)), m_fd(AFd)
        {
        }
        ~Note();
        Note(Note&& other) noexcept;
        Note& operator=(Note&& other) noexcept;
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;

        bool isValid() const { return m_fd >= 0; }
        qint32 fileID() const { return m_fileID; }
        // Removes the note: its entry has its data, or is gone.
        void settle();

    private:
        void release();
        qint32 m_fileID = 0;
        QString m_path;
        int m_fd = -1;
    };

    QString folder() const { return m_folder; }
    // Notes AFileID and holds the note; an invalid note when it cannot be
    // written (the upload goes on without it).
    Note add(qint32 AFileID);
    // The notes that no running upload holds, each now held by the caller;
    // at most kMaxTaken of them per call.
    std::vector<Note> takeAbandoned();

    static constexpr int kMaxTaken = 1000;

private:
    // The folder, made if needed; false when it is not a folder of ours.
    bool ensureFolder() const;
    QString m_folder;
};

} // namespace qs
