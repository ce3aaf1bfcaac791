#pragma once

#include "frame/ui/AppCoreForms.h"
#include "platform/StringList.h"

#include <memory>

class QAbstractFileIconProvider;
class QFileSystemModel;
class QScreen;

namespace Ui {
class MainFrm;
} // namespace Ui

namespace qs {

class LocalFilesModel;
class TfmePortal;
class WindowEndpoint;

// The program's main window: the portal frame above, the local computer's
// folders and files below, Upload and Download between the two. It keeps
// its normal size and whether it was maximised in "RaRavadu.ini"
// (WindowState 2: maximised) and starts so again, maximised with that size
// to go back to.
class TfrmQuillstackPortal : public TMainForm {
    Q_OBJECT
public:
    // AFilesAsText: local paths for the upload queue, one per line.
    explicit TfrmQuillstackPortal(QWidget* parent = nullptr, const QString& AFilesAsText = {});
    ~TfrmQuillstackPortal() override;

    TfmePortal* fmePortal() const { return m_fmePortal; }
    Ui::MainFrm& ui() { return *m_ui; }
    // The local pane is hidden until the files tab shows, so its models are
    // built then, or here on first use.
    QFileSystemModel* folderModel();
    LocalFilesModel* fileModel();
    // This window's entry in the window directory.
    WindowEndpoint* endpoint() const { return m_endpoint.get(); }
    // How long the first placing waits, from the first exposure, for the
    // window manager's frame: where none draws one it never comes.
    static constexpr int kFrameWaitMs = 1500;

    void Initialize(const QString& AFilesAsText);
    void LoadSettings();
    void SaveSettings();
    void SetColors();

    // The folder the file list shows; empty for the computer itself.
    QString GetSelPath() const;
    bool HasSelPath() const;
    // The selected local files as full paths, one per line.
    QString GetSelFilesAsText() const;
    // Shows APath in the tree, the list and the location box ("" or
    // "Computer" for the computer itself). False for a folder that is missing.
    bool SetSelPath(const QString& APath);

    void PortalGetInfo(QString& AFolder, QString& AFilesAsText);
    void PortalFrameChange(QObject* Sender = nullptr);
    void ProcessParameters();
    void tbnUploadClick();
    void tbnDownloadClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Watches the native window for the window manager's frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowMessage(quint32 msg, quintptr wParam, qintptr lParam);
    void jamComboActivated();
    void jamFoldersSelected();
    void FormActivate();
    void buildLocalPane();
    void fitMinimumSize();
    // What the controls ask for at the smallest size (see fitMinimumSize).
    struct {
        int width = 0;
        int height = 0;
        int portal = 0;
        int shell = 0;
        int portalFloor = 0;
        int shellFloor = 0;
    } m_needs;
    // The window manager's frame round the window: as the platform reports
    // it once there is one, until then what a title bar and borders take.
    QMargins windowFrame() const;
    bool frameKnown() const;
    // The screen's available size less AFrame.
    QSize screenRoom(const QMargins& AFrame) const;
    // The saved (or default) size cut to the room, frame and all centred
    // on the available area.
    void placeWindow();
    // The first placing counts an assumed frame; once the window manager
    // has framed the window, it is placed again with the real one, unless
    // it was sized or maximised meanwhile. Without a frame by kFrameWaitMs
    // after the first exposure the placing ends as it is. From then on the
    // window manager's sizes and places stand.
    void finishPlacing(bool AWaitOver = false);
    void screenChanged();
    bool m_placing = true;
    bool m_placingQueued = false;
    bool m_frameWaitStarted = false;
    bool m_followsScreen = false;
    QSize m_wantedSize;
    QSize m_placedSize;
    // The size a maximised window goes back to, and what is saved for it:
    // a maximised size would start the next time as a near-full-screen
    // normal window.
    QSize normalSize() const;
    const QScreen* m_placedScreen = nullptr;
    // The frame that the smallest size last counted.
    QMargins m_frameCounted;
    // Points the tree, the list and their models at m_selPath.
    void showSelPath();

    std::unique_ptr<Ui::MainFrm> m_ui;
    std::unique_ptr<WindowEndpoint> m_endpoint;
    // Null until the local pane is built.
    QFileSystemModel* m_folderModel = nullptr;
    std::unique_ptr<QAbstractFileIconProvider> m_folderIcons; // outlives m_folderModel
    LocalFilesModel* m_fileModel = nullptr;
    QString m_selPath;
    // The folder the tree shows once the file system model has listed the
    // folders on its way (it lists them on a thread of its own).
    QString m_revealPath;
    // A folder on its way was listed: the model sorts its rows a moment
    // later, which moves the shown folder again.
    bool m_revealAfterSort = false;
    void revealSelPath(const QString& ALoadedFolder);
    // Scrolls the tree to the folder it reveals; false when it reveals none.
    bool scrollToRevealPath();

    // The local pane's sizes while it was last shown (or as loaded): the
    // pane is hidden on every tab but Files, and saved from here.
    int m_shellHeight = 0;
    int m_shellFoldersWidth = 0;
    void rememberShellSizes();

    StringList FFilesToUpload;
    bool FRanOnce = false;
    bool FHasInitialized = false;
    TfmePortal* m_fmePortal = nullptr;
    bool m_shown = false;
};

} // namespace qs
