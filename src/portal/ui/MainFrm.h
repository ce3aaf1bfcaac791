#pragma once

#include "frame/ui/AppCoreForms.h"
#include "platform/StringList.h"

#include <memory>

class QAbstractFileIconProvider;
class QFileSystemModel;

namespace Ui {
class MainFrm;
} // namespace Ui

namespace qs {

class LocalFilesModel;
class TfmePortal;
class WindowEndpoint;

// The program's main window: the portal frame above, the local computer's
// folders and files below, Upload and Download between the two.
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
    // The window manager's frame round the window: as the platform reports
    // it once there is one, until then what a title bar and borders take.
    QMargins windowFrame() const;
    bool frameKnown() const;
    // The screen's available size less the window manager's frame.
    QSize screenRoom() const;
    // The saved (or default) size cut to the room, frame and all centred
    // on the available area.
    void placeWindow();
    // Moves the frame back onto the available area, cut to it when larger.
    void keepOnScreen();
    // The frame or the screen changed: the minimum follows, and the first
    // placing is done again with the real frame unless the user has
    // resized the window since.
    void refitToScreen();
    bool m_followsScreen = false;
    QSize m_wantedSize;
    QSize m_placedSize;
    // The frame that the minimum and the placing last counted.
    QMargins m_frameCounted;
    // Placed with an assumed frame; placed again once the real one is known.
    bool m_placedForFrame = false;
    bool m_refitQueued = false;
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
