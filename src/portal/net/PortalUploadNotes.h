#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace qs {

class ConfinedFolder;

// Notes of uploads on their way. An upload creates its portal entry before
// it sends the data, so a program killed in between leaves an empty file
// under the real name. The client therefore notes each entry it creates:
// one file "<id>.note" per entry, in a folder per service host and account.
// The note is locked while the upload runs and removed once the data has
// arrived or the entry is deleted again. A note that nobody holds was left
// by a program that was killed (or whose clean-up failed): after the next
// sign-in its entry is deleted when it is still empty.
//
// The notes are the local user's own: they lie in the user's data folder,
// which outlives a reboot and a logout (a killed upload is cleaned at the
// next start), in "Quillstack/PortalUploads/<hash of host and account>".
// Both folders are made by this user with mode 0700 and opened once
// without following a link; every note is reached relative to the opened
// folder. A folder that is a link, another user's or writable by others
// holds no notes of ours: nothing is read or written there.
//
// A note is locked before it has a name (an unnamed file linked into place,
// or a temporary name no reader takes), so another copy of the program never
// finds a fresh note unlocked. A note holds the number of clean-ups whose
// answer settled nothing (a refusal, a service error, a page that is no
// entry); after kMaxTries of them it goes and its entry stays as it is.
class UploadNotes {
public:
    // AAccount names the account and member the entries belong to.
    UploadNotes(const QString& AHost, const QString& AAccount);
    ~UploadNotes();
    UploadNotes(UploadNotes&&) noexcept;
    UploadNotes& operator=(UploadNotes&&) noexcept;

    // One note, held (locked) by this object. Settled, it goes; dropped
    // unsettled (a failed clean-up, a kill), it stays for the next sign-in
    // and only its lock goes.
    class Note {
    public:
        Note() = default;
        Note(std::shared_ptr<const ConfinedFolder> AFolder, qint32 AFileID, int AFd, int ATries);
        ~Note();
        Note(Note&& other) noexcept;
        Note& operator=(Note&& other) noexcept;
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;

        bool isValid() const { return m_fd >= 0; }
        qint32 fileID() const { return m_fileID; }
        // Clean-ups before this one whose answer settled nothing.
        int tries() const { return m_tries; }
        // Removes the note: its entry has its data, or is gone.
        void settle();
        // This clean-up's answer settled nothing: counted in the note, which
        // is released for a later sign-in. False when that was the last try
        // allowed: the note is removed.
        bool countTry();

    private:
        void release();
        std::shared_ptr<const ConfinedFolder> m_folder;
        qint32 m_fileID = 0;
        int m_fd = -1;
        int m_tries = 0;
    };

    // The notes' folder (made only when a note is written or read).
    QString folder() const { return m_folder; }
    // Notes AFileID and holds the note; an invalid note when it cannot be
    // written (the upload goes on without it).
    Note add(qint32 AFileID);
    // Up to AMax of the notes that no running upload holds, the oldest
    // entries first, each now held by the caller.
    std::vector<Note> takeAbandoned(int AMax);

    static constexpr int kMaxTries = 5;
    // How many notes one sign-in takes on: a sign-in must not wait long
    // for old notes, whatever their number.
    static constexpr int kMaxPerSignIn = 20;

private:
    // The folder opened and checked; none when it is not a folder of ours.
    std::shared_ptr<const ConfinedFolder> open(bool ACreate);
    QString m_folder;
};

} // namespace qs
